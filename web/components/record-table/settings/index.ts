export { PageSettingsDialog, type PageSettingsDialogProps } from "./page-settings-dialog";
