"use client";

// The server's duplicate check of a parsed statement; an answer for a statement that is no
// longer shown (another file, another choice of its sections, or the dialog closed) is dropped.
// A statement without lines (every section left out) has nothing to check.
import { useEffect, useState } from "react";

import { AppLogger } from "@/lib/logger";
import { formatError, previewBankStatementImport, type StatementImportPreview } from "@/lib/server-api";
import type { ReadStatement } from "@/lib/statements/parse-client";

export interface DuplicateCheck {
  preview: StatementImportPreview | null;
  previewError: string | null;
  checking: boolean;
}

const IDLE: DuplicateCheck = { preview: null, previewError: null, checking: false };
const NOTHING: DuplicateCheck = { preview: { duplicates: [], newCount: 0, duplicateCount: 0 }, previewError: null, checking: false };

/** `reads` bumped asks the server again for the same statement (after a reconnection, a settled import). */
export function useDuplicateCheck(read: ReadStatement | null, reads = 0): DuplicateCheck {
  const [check, setCheck] = useState<{ of: ReadStatement | null; state: DuplicateCheck }>({ of: null, state: IDLE });

  useEffect(() => {
    if (!read || read.lines.length === 0) return;
    let current = true;
    setCheck({ of: read, state: { ...IDLE, checking: true } });
    previewBankStatementImport(read.lines.json).then(
      (preview) => {
        if (current) setCheck({ of: read, state: { preview, previewError: null, checking: false } });
      },
      (err) => {
        if (!current) return;
        AppLogger.error("[Reco] Import preview failed:", err);
        setCheck({ of: read, state: { preview: null, previewError: formatError(err), checking: false } });
      },
    );
    return () => {
      current = false;
    };
  }, [read, reads]);

  // Until the effect has run for a new statement, the check of the old one is not shown.
  if (!read) return IDLE;
  if (read.lines.length === 0) return NOTHING;
  return check.of === read ? check.state : { ...IDLE, checking: true };
}
