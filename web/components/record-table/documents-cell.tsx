"use client";

import { memo, useMemo } from "react";
import { toast } from "sonner";

import { AttachmentChip } from "@/components/documents/attachment-chip";
import { Button } from "@/components/ui/button";
import { Popover, PopoverAnchor, PopoverContent } from "@/components/ui/popover";
import { toastWriteError } from "@/lib/writes/write-toast";
import { EVENTS } from "@/lib/constants";
import { sortAttachmentRefs, toAttachmentRefs, type AttachmentRef } from "@/lib/documents/attachment-refs";
import { fileBaseName } from "@/lib/documents/paths";
import * as ServerApi from "@/lib/server-api";
import type { RecordKind } from "@/lib/server-api";

import { glyphClass } from "./row-icon";
import type { RecordTableSlots, TableRecord } from "./types";
import { useRecordState } from "./use-record-state";

// Without documents the cell itself draws the paperclip and "No docs", and the attach button keeps to the far end.
const CELL_CLASS = "flex min-w-0 items-center gap-1";
const EMPTY_CELL_CLASS = `${glyphClass("paperclip", 3)} text-muted-foreground/70 flex min-w-0 items-center gap-1 text-xs`;
const ATTACH_CLASS = `${glyphClass("paperclip", 3.5)} text-muted-foreground hover:text-foreground relative shrink-0 p-0.5`;

/** The documents of one record as chips: open, remove (restored when the server refuses), attach. */
export const DocumentsCell = memo(function DocumentsCell({
  record,
  documents,
  mainType,
  recordId,
  slots,
}: {
  record: TableRecord;
  documents: unknown;
  mainType: RecordKind;
  recordId: string;
  slots?: Pick<RecordTableSlots, "DocumentViewer" | "AttachDialog">;
}) {
  // The list as the record holds it, unless changed here since (a removal waiting for the server,
  // an upload): a change holds until the record brings other documents.
  const fromRecord = useMemo(() => sortAttachmentRefs(toAttachmentRefs(documents), mainType), [documents, mainType]);
  const [state, update] = useRecordState(recordId, () => ({
    changed: null as { of: unknown; list: AttachmentRef[] } | null,
    confirmPath: null as string | null,
    viewing: null as AttachmentRef | null,
    attaching: false,
  }));
  const { confirmPath, viewing, attaching } = state;
  const listOf = (s: typeof state) => (s.changed && s.changed.of === documents ? s.changed.list : fromRecord);
  const shown = listOf(state);
  const setShown = (next: AttachmentRef[] | ((list: AttachmentRef[]) => AttachmentRef[])) =>
    update((s) => {
      const current = listOf(s);
      const list = typeof next === "function" ? next(current) : next;
      return list === current ? s : { ...s, changed: { of: documents, list } };
    });
  const setConfirmPath = (confirmPath: string | null) => update((s) => (s.confirmPath === confirmPath ? s : { ...s, confirmPath }));
  const setViewing = (viewing: AttachmentRef | null) => update((s) => (s.viewing === viewing ? s : { ...s, viewing }));
  const setAttaching = (attaching: boolean) => update((s) => (s.attaching === attaching ? s : { ...s, attaching }));

  const remove = async (path: string) => {
    setConfirmPath(null);
    const before = shown;
    setShown(before.filter((d) => d.path !== path));
    try {
      await ServerApi.deleteAttachment(mainType, recordId, path);
      toast.success("Attachment removed");
      window.dispatchEvent(new CustomEvent(EVENTS.DATA_CHANGED, { detail: { type: mainType } }));
    } catch (error) {
      setShown(before);
      toastWriteError(error);
    }
  };

  const { DocumentViewer, AttachDialog } = slots ?? {};
  return (
    <div className={shown.length === 0 ? EMPTY_CELL_CLASS : CELL_CLASS} data-slot="documents-cell" onClick={(e) => e.stopPropagation()}>
      {shown.length === 0 ? (
        "No docs"
      ) : (
        <div className="flex min-w-0 flex-1 gap-1 overflow-x-auto [scrollbar-width:none]">
          {shown.map((doc) => (
            <Popover key={doc.path} open={confirmPath === doc.path} onOpenChange={(o) => !o && setConfirmPath(null)}>
              <PopoverAnchor asChild>
                <span data-slot="attachment-chip" data-path={doc.path} title={fileBaseName(doc.path)} className="inline-flex">
                  <AttachmentChip
                    file={doc.path}
                    size="sm"
                    as="button"
                    onClick={() => setViewing(doc)}
                    onDelete={() => setConfirmPath(doc.path)}
                    onKeyDown={(e) => {
                      if (e.key === "Delete" || e.key === "Backspace") setConfirmPath(doc.path);
                    }}
                  />
                </span>
              </PopoverAnchor>
              <PopoverContent className="w-48 p-2 text-sm">
                <p className="mb-2 font-medium">Remove attachment?</p>
                <div className="flex justify-end gap-1">
                  <Button size="sm" variant="outline" className="h-7" autoFocus onClick={() => setConfirmPath(null)}>
                    Cancel
                  </Button>
                  <Button size="sm" variant="destructive" className="h-7" onClick={() => void remove(doc.path)}>
                    Remove
                  </Button>
                </div>
              </PopoverContent>
            </Popover>
          ))}
        </div>
      )}
      <button
        type="button"
        aria-label="Upload attachments"
        className={shown.length === 0 ? `${ATTACH_CLASS} ml-auto` : ATTACH_CLASS}
        onClick={() => setAttaching(true)}
        disabled={!AttachDialog}
      >
        {shown.length > 0 && (
          <span className="bg-primary text-primary-foreground absolute -top-1 -right-1 rounded-full px-1 text-[9px] leading-tight">{shown.length}</span>
        )}
      </button>
      {DocumentViewer && viewing && (
        <DocumentViewer open onOpenChange={(o) => !o && setViewing(null)} document={viewing} documents={shown} kind={mainType} recordId={recordId} />
      )}
      {AttachDialog && attaching && (
        <AttachDialog
          open
          onOpenChange={setAttaching}
          recordId={recordId}
          kind={mainType}
          record={record}
          onUploaded={(ref) => setShown((list) => (list.some((d) => d.path === ref.path) ? list : sortAttachmentRefs([...list, ref], mainType)))}
          onDeleted={(path) => setShown((list) => list.filter((d) => d.path !== path))}
        />
      )}
    </div>
  );
});
