// Every form that writes, each edited through the one edited-form mechanism: a form is named here
// to use it, and the two-window tests are made from this list (two administrators, or two windows
// of one user for what is kept per user).
export const WRITING_FORMS = {
  reminders: { title: "Reminders", path: "/admin/reminders" },
  generalSettings: { title: "General settings", path: "/admin/settings" },
  tallySettings: { title: "Tally settings", path: "/admin/settings" },
  backupSettings: { title: "Backup settings", path: "/admin/settings" },
  masterData: { title: "Master data", path: "/admin/master-data" },
  userPermissions: { title: "Users and permissions", path: "/admin/users" },
  pageSettings: { title: "Page settings", path: "/bank-payments" },
  shortcuts: { title: "Keyboard shortcuts", path: "/dashboard" },
  tablePreferences: { title: "Table preferences", path: "/bank-payments" },
} as const;

export type WritingForm = keyof typeof WRITING_FORMS;

export const WRITING_FORM_IDS = Object.keys(WRITING_FORMS) as WritingForm[];

/** The controls a user edits a form's field in; each names its form and field (`fieldProps`). */
export const EDITABLE = 'input, textarea, select, [role="switch"], [role="checkbox"], [role="combobox"]';

export interface FieldProps {
  "data-form": WritingForm;
  "data-field": string;
}
