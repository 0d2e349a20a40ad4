"use client";
// The toolbar's settings button and the "Page Settings" dialog of one record table: document
// types with their naming formats, the page flags and the required-fields matrix.
import { Loader2, Settings } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { DEFAULT_DATE_FORMAT } from "@/lib/format";
import { AppLogger } from "@/lib/logger";
import { kindOfTable } from "@/lib/records/kinds";
import { toggleDocumentType, toggleFieldPaymentType, toggleRequiredField } from "@/lib/records/page-settings";
import { getAppSetting } from "@/lib/server-api";

import { DocumentTypeSettings } from "./document-type-settings";
import { FieldRequirements } from "./field-requirements";
import { PageLevelSettings } from "./page-level-settings";
import { usePageSettings } from "./use-page-settings";

export interface PageSettingsDialogProps {
  /** The record table; the kind is the table's, payments when missing or unknown. */
  tableId?: string;
  /** The table's records; the first one illustrates the naming formats. */
  data: readonly object[];
  /** The signed-in user may change settings (administrators); others see them read-only. */
  canEdit?: boolean;
}

export function PageSettingsDialog({ tableId, data, canEdit = true }: PageSettingsDialogProps) {
  const kind = kindOfTable(tableId);
  const [open, setOpen] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [dateFormat, setDateFormat] = useState<string>(DEFAULT_DATE_FORMAT);
  const { state, phase, saving, change, changeFormat, save, retry, clashes } = usePageSettings(kind, tableId, open);
  const askedFormat = useRef(false);

  useEffect(() => {
    if (askedFormat.current) return;
    askedFormat.current = true;
    getAppSetting("dateFormat").then(
      (setting) => {
        if (typeof setting?.value === "string" && setting.value !== "") setDateFormat(setting.value);
      },
      (err) => AppLogger.error("Failed to load global date format:", err),
    );
  }, []);

  useEffect(() => setExpanded(null), [kind]);

  const openDialog = (next: boolean) => {
    if (next) setExpanded(null);
    setOpen(next);
  };

  const onSave = async () => {
    if (await save()) setOpen(false);
  };

  const loading = phase === "loading";
  const saveBlocked = !canEdit || loading || phase === "failed" || saving;

  return (
    <>
      <Button type="button" variant="outline" size="icon-sm" title="Settings" aria-label="Settings" onClick={() => openDialog(true)}>
        <Settings />
      </Button>
      <Dialog open={open} onOpenChange={openDialog}>
        <DialogContent className="max-h-[85vh] sm:max-w-2xl" data-testid="page-settings">
          <DialogHeader>
            <DialogTitle>Page Settings</DialogTitle>
            <DialogDescription className="sr-only">Document, page and field settings of this table</DialogDescription>
          </DialogHeader>
          {loading && (
            <p className="text-muted-foreground flex items-center gap-2 text-xs" role="status">
              <Loader2 className="size-3 animate-spin" /> Loading settings...
            </p>
          )}
          {phase === "failed" && (
            <p className="text-destructive flex items-center gap-2 text-xs" role="alert">
              Some settings could not be loaded, so nothing can be saved over them.
              <Button type="button" variant="link" size="sm" className="h-auto p-0 text-xs" onClick={retry}>
                Retry
              </Button>
            </p>
          )}
          <fieldset disabled={!canEdit} className="space-y-6">
            <DocumentTypeSettings
              kind={kind}
              state={state}
              records={data as ReadonlyArray<Record<string, unknown>>}
              dateFormat={dateFormat}
              expanded={expanded}
              onExpand={setExpanded}
              onToggleType={(type, on) => change("documentTypes", (s) => toggleDocumentType(s, type, on))}
              onMandatory={(on) => change("allMandatory", (s) => ({ ...s, allMandatory: on }))}
              onFormat={changeFormat}
            />
            <PageLevelSettings
              hasTable={Boolean(tableId)}
              allowSavingWithoutDocs={state.allowSavingWithoutDocs}
              restartEveryYear={state.restartEveryYear}
              onAllowSaving={(on) => change("allowSavingWithoutDocs", (s) => ({ ...s, allowSavingWithoutDocs: on }))}
              onRestart={(on) => change("restartEveryYear", (s) => ({ ...s, restartEveryYear: on }))}
            />
            <FieldRequirements
              kind={kind}
              state={state}
              onToggleField={(field, on) => change("requiredFields", (s) => toggleRequiredField(s, field, on))}
              onTogglePaymentType={(field, pt, on) => change("requiredFields", (s) => toggleFieldPaymentType(s, field, pt, on))}
            />
          </fieldset>
          <ChangedByAnother clashes={clashes} />
          <DialogFooter className="items-center">
            {!canEdit && <span className="text-muted-foreground mr-auto text-xs">Admins only</span>}
            <Button type="button" variant="outline" onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button type="button" disabled={saveBlocked} onClick={onSave}>
              {saving ? "Saving..." : "Save Settings"}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
