"use client";

// The reconciliation page's header: the import button, and statement files dropped anywhere on
// the window while the import dialog is closed open it with that file.
import { FileUp } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { droppedFileName, onDragDropEvent } from "@/lib/drag-drop";
import { AppLogger } from "@/lib/logger";
import type { StatementImportResult } from "@/lib/server-api";
import { unsupportedFileMessage } from "@/lib/statements/display";
import { isStatementFileName } from "@/lib/statements/statement";

import { StatementImportDialog } from "./statement-import-dialog";

// Drawn again only when its props change: the page drawing its table leaves it as it is.
export const StatementImportButton = memo(function StatementImportButton({ onImported }: { onImported?: (result: StatementImportResult) => void }) {
  const [open, setOpen] = useState(false);
  const [droppedPath, setDroppedPath] = useState<string | null>(null);
  const openRef = useRef(open);
  openRef.current = open;

  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    onDragDropEvent((e) => {
      // The open dialog takes the drops itself.
      if (e.type !== "drop" || openRef.current || e.paths.length === 0) return;
      const name = droppedFileName(e.paths[0], "statement.xlsx");
      if (!isStatementFileName(name)) {
        toast.error(unsupportedFileMessage(name));
        return;
      }
      setDroppedPath(e.paths[0]);
      setOpen(true);
    }).then(
      (unlisten) => (gone ? unlisten() : (off = unlisten)),
      (err) => AppLogger.error("[Reco] Drag-drop listener failed:", err),
    );
    return () => {
      gone = true;
      off?.();
    };
  }, []);

  const change = (next: boolean) => {
    setOpen(next);
    if (!next) setDroppedPath(null);
  };

  return (
    <>
      <Button onClick={() => change(true)}>
        <FileUp className="size-4" aria-hidden />
        Import statement
      </Button>
      <StatementImportDialog open={open} onOpenChange={change} onImported={onImported} droppedPath={droppedPath} />
    </>
  );
});
