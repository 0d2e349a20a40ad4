"use client";

// The statement file of the import dialog: picked or dropped on the window, read and parsed in a
// worker, which then makes each choice of the file's sections the user asks for. A new file, or
// closing the dialog, drops whatever an earlier file still had under way.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { droppedFileName, onDragDropEvent } from "@/lib/drag-drop";
import { AppLogger } from "@/lib/logger";
import { formatError, readFileBytes } from "@/lib/server-api";
import { unsupportedFileMessage } from "@/lib/statements/display";
import {
  MAX_STATEMENT_BYTES,
  parseStatementFile,
  prepareStatementParser,
  releaseStatementParser,
  tooLargeMessage,
  type ParseJob,
  type ReadStatement,
} from "@/lib/statements/parse-client";
import type { SectionChoice } from "@/lib/statements/choose";
import { isStatementFileName, StatementRefusal, type SkippedRow } from "@/lib/statements/statement";

export interface StatementFile {
  // The parsed statement, once read.
  read: ReadStatement | null;
  fileName: string | null;
  error: string | null;
  // With a refused file, the rows that were not imported and why.
  refused: { skipped: SkippedRow[]; skippedCount: number } | null;
  // The file as it came, sent along with the import.
  bytes: Uint8Array | null;
  dragging: boolean;
  // The name of the dropped file being read, while it is.
  readingDrop: string | null;
  // The sections asked for and not yet shown; `read` is the statement of the choice before.
  choosing: SectionChoice | null;
  acceptPicked: (file: File) => Promise<void>;
  chooseSections: (choice: SectionChoice) => void;
}

export function useStatementFile(open: boolean, droppedPath: string | null | undefined): StatementFile {
  const [read, setRead] = useState<ReadStatement | null>(null);
  const [fileName, setFileName] = useState<string | null>(null);
  const [error, setErrorText] = useState<string | null>(null);
  const [refused, setRefused] = useState<StatementFile["refused"]>(null);
  // Every new error (or none) replaces the rows of an earlier refusal.
  const setError = useCallback((text: string | null, err?: unknown) => {
    setErrorText(text);
    setRefused(err instanceof StatementRefusal ? { skipped: err.skipped, skippedCount: err.skippedCount } : null);
  }, []);
  const [bytes, setBytes] = useState<Uint8Array | null>(null);
  const [dragging, setDragging] = useState(false);
  const [readingDrop, setReadingDrop] = useState<string | null>(null);
  const [choosing, setChoosing] = useState<SectionChoice | null>(null);

  const openRef = useRef(open);
  const jobRef = useRef<ParseJob | null>(null);
  const readingDropRef = useRef(false);
  // Bumped by every choice of sections: only the latest one's statement is shown.
  const choice = useRef(0);
  // Bumped by every new file and by closing: a parse that finishes after either is dropped.
  const generation = useRef(0);
  openRef.current = open;

  const reset = useCallback(() => {
    generation.current++;
    jobRef.current?.cancel();
    jobRef.current = null;
    readingDropRef.current = false;
    setRead(null);
    setChoosing(null);
    setFileName(null);
    setError(null);
    setBytes(null);
    setDragging(false);
    setReadingDrop(null);
  }, [setError]);

  useEffect(() => {
    if (!open) {
      reset();
      return;
    }
    prepareStatementParser();
    return releaseStatementParser;
  }, [open, reset]);

  const startParse = useCallback((data: Uint8Array, name: string) => {
    const gen = ++generation.current;
    jobRef.current?.cancel();
    setError(null);
    setRead(null);
    setChoosing(null);
    setFileName(name);
    setBytes(data);
    const job = parseStatementFile(data, name);
    jobRef.current = job;
    job.promise.then(
      (parsed) => {
        // The worker stays for the choices of sections, until the next file or closing.
        if (gen === generation.current) setRead(parsed);
      },
      (err) => {
        if (gen !== generation.current) return;
        jobRef.current = null;
        AppLogger.error("[Reco] Statement parse failed:", err);
        setError(formatError(err), err);
      },
    );
  }, [setError]);

  const chooseSections = useCallback(
    (taken: SectionChoice) => {
      const job = jobRef.current;
      if (!job) return;
      const gen = generation.current;
      const mine = ++choice.current;
      setChoosing(taken);
      job.choose(taken).then(
        (chosen) => {
          if (gen !== generation.current || mine !== choice.current) return;
          setRead(chosen);
          setChoosing(null);
        },
        (err) => {
          if (gen !== generation.current || mine !== choice.current) return;
          AppLogger.error("[Reco] Statement parse failed:", err);
          setChoosing(null);
          setError(formatError(err), err);
        },
      );
    },
    [setError],
  );

  const acceptPicked = useCallback(
    async (file: File) => {
      if (!isStatementFileName(file.name)) {
        setError(unsupportedFileMessage(file.name));
        return;
      }
      if (file.size > MAX_STATEMENT_BYTES) {
        setError(tooLargeMessage(file.name, file.size));
        return;
      }
      const gen = generation.current;
      setFileName(file.name);
      setError(null);
      try {
        const data = new Uint8Array(await file.arrayBuffer());
        if (gen === generation.current && openRef.current) startParse(data, file.name);
      } catch (err) {
        if (gen === generation.current) setError(formatError(err));
      }
    },
    [startParse, setError],
  );

  const acceptDropped = useCallback(
    async (paths: string[]) => {
      if (paths.length === 0 || readingDropRef.current) return;
      const path = paths[0];
      const name = droppedFileName(path, "statement.xlsx");
      if (!isStatementFileName(name)) {
        toast.error(unsupportedFileMessage(name));
        return;
      }
      readingDropRef.current = true;
      setReadingDrop(name);
      try {
        const data = await readFileBytes(path);
        if (openRef.current) startParse(data, name);
      } catch (err) {
        AppLogger.error("[Reco] Dropped file read failed:", err);
        toast.error(formatError(err));
      } finally {
        readingDropRef.current = false;
        setReadingDrop(null);
      }
    },
    [startParse],
  );

  // The window's drops while the dialog is open.
  useEffect(() => {
    if (!open) return;
    let off: (() => void) | null = null;
    let closed = false;
    onDragDropEvent((e) => {
      if (e.type === "over") setDragging(true);
      else if (e.type === "leave") setDragging(false);
      else if (e.type === "drop") {
        setDragging(false);
        void acceptDropped(e.paths);
      }
    }).then(
      (unlisten) => {
        if (closed) unlisten();
        else off = unlisten;
      },
      (err) => AppLogger.error("[Reco] Drag-drop listener failed:", err),
    );
    return () => {
      closed = true;
      off?.();
    };
  }, [open, acceptDropped]);

  // A file dropped on the page opened the dialog.
  useEffect(() => {
    if (open && droppedPath) void acceptDropped([droppedPath]);
  }, [open, droppedPath, acceptDropped]);

  return { read, fileName, error, refused, bytes, dragging, readingDrop, choosing, acceptPicked, chooseSections };
}
