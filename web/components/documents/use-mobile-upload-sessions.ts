"use client";
// Phone upload sessions of one opening of the attach dialog, one per document type.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { buildAttachmentFileName, toAttachmentRefs, type AttachmentRef } from "@/lib/documents";
import { invalidateDocumentMeta } from "@/lib/documents/meta-cache";
import { AppLogger } from "@/lib/logger";
import {
  attachDocumentToRecord,
  cancelMobileUploadSession,
  completeMobileUpload,
  createMobileUploadSession,
  deleteMobileUploadFile,
  formatError,
  getFileUrl,
  getMobileServerUrl,
  getMobileUploadFiles,
  getMobileUploadSession,
  getRecordDocuments,
  isWriteUnknown,
  settleWrite,
  type DocumentConfig,
  type Id,
} from "@/lib/server-api";
import { isUnanswered, wsClient } from "@/lib/ws-client";

export interface MobilePage {
  id: Id;
  path: string;
  resolvedUrl?: string;
}

export interface MobileUploadSession {
  id: string;
  status: string;
  pages: MobilePage[];
  /** The last completion got no answer: the server is asked how the session stands before
   * anything is sent again. */
  unsure?: boolean;
  /** The server closed the session without attaching (expired or cancelled): its stored pages are
   * attached one by one instead. */
  closed?: boolean;
  /** Why the last Upload left these pages; they stay for another try. */
  failure?: string;
}

// How a session stands on the server after a completion whose answer was lost or refused.
type Standing = { state: "attached"; paths: string[] } | { state: "open" } | { state: "closed" };

// The server answered that it has no open session by that id (as against no answer at all, or
// a failure that says nothing about the session).
const sessionGone = (err: unknown) =>
  !isUnanswered(err) && wsClient.status.connected && /not found|expired|closed|cancel/i.test(err instanceof Error ? err.message : String(err));

async function readStanding(sessionId: string): Promise<Standing> {
  let session: Record<string, unknown>;
  try {
    const answer = await getMobileUploadSession(sessionId);
    session = answer !== null && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  } catch (err) {
    if (sessionGone(err)) return { state: "closed" };
    throw err;
  }
  const status = typeof session.status === "string" ? session.status.toUpperCase() : "";
  if (status === "COMPLETED") {
    // What the completion attached is the session's pages as the server holds them.
    const files = await getMobileUploadFiles(sessionId);
    return { state: "attached", paths: (files ?? []).map((f) => f.filePath) };
  }
  const expiresAt = typeof session.expiresAt === "string" ? Date.parse(session.expiresAt) : NaN;
  if (status === "PENDING" || status === "UPLOADED") return Number.isFinite(expiresAt) && expiresAt < Date.now() ? { state: "closed" } : { state: "open" };
  return { state: "closed" };
}

type Sessions = Record<string, MobileUploadSession>;

export interface MobileSessionsInput {
  open: boolean;
  active: boolean;
  types: string[];
  configs: DocumentConfig[];
  mainType: string;
  recordId?: Id | null;
  /** False while the record is not created yet: its sessions attach nothing, the caller keeps the pages. */
  saved?: boolean;
  recordData?: Record<string, unknown>;
  /** The opening's batch id, for pages attached one by one. */
  batchId?: () => string | undefined;
  onUploadComplete?: (ref: AttachmentRef) => void;
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf("/") + 1) || "image.jpg";

export function useMobileUploadSessions({
  open,
  active,
  types,
  configs,
  mainType,
  recordId,
  saved = true,
  recordData,
  batchId,
  onUploadComplete,
}: MobileSessionsInput) {
  const [sessions, setSessionsState] = useState<Sessions>({});
  const sessionsRef = useRef<Sessions>({});
  const creating = useRef(new Set<string>());
  // Paths reported to the caller, and attached one by one, in this opening: each goes once.
  const reported = useRef(new Set<string>());
  const attachedOne = useRef(new Set<string>());
  const [baseUrl, setBaseUrl] = useState<string | null>(null);
  const setSessions = useCallback((fn: (s: Sessions) => Sessions) => {
    sessionsRef.current = fn(sessionsRef.current);
    setSessionsState(sessionsRef.current);
  }, []);

  useEffect(() => {
    if (!open) {
      setSessions(() => ({}));
      creating.current.clear();
      reported.current = new Set();
      attachedOne.current = new Set();
      return;
    }
    try {
      const url = getMobileServerUrl();
      AppLogger.info("[AttachmentUpload] Mobile server URL:", url);
      setBaseUrl(url);
    } catch (err) {
      AppLogger.error("[AttachmentUpload] Failed to get mobile server URL:", err);
    }
  }, [open, setSessions]);

  const refresh = useCallback(
    async (type: string) => {
      const session = sessionsRef.current[type];
      // A completed session's pages are on the record; listing them again would offer them twice.
      if (!session || session.status === "COMPLETED") return;
      try {
        const files = await getMobileUploadFiles(session.id);
        const pages = await Promise.all(
          (files ?? []).map(async (f): Promise<MobilePage> => {
            try {
              return { id: f.id, path: f.filePath, resolvedUrl: `${await getFileUrl(f.filePath)}?v=${Date.now()}` };
            } catch (err) {
              AppLogger.error("Failed to resolve file URL:", err);
              return { id: f.id, path: f.filePath };
            }
          }),
        );
        setSessions((s) =>
          s[type]?.id === session.id ? { ...s, [type]: { ...s[type], pages, status: pages.length ? "UPLOADED" : "PENDING" } } : s,
        );
      } catch (err) {
        AppLogger.error("Failed to refresh mobile upload session:", err);
      }
    },
    [setSessions],
  );

  const typesKey = types.join("|");
  useEffect(() => {
    if (!open || !active) return;
    let live = true;
    void (async () => {
      for (const type of typesKey ? typesKey.split("|") : []) {
        if (!live) return;
        if (sessionsRef.current[type]) {
          await refresh(type);
          continue;
        }
        if (creating.current.has(type)) continue;
        creating.current.add(type);
        try {
          const created = await createMobileUploadSession(mainType, type, saved ? (recordId ?? undefined) : undefined);
          setSessions((s) => (s[type] ? s : { ...s, [type]: { id: created.id, status: created.status ?? "PENDING", pages: [] } }));
        } catch (err) {
          AppLogger.error(`Failed to create session for ${type}:`, err);
        } finally {
          creating.current.delete(type);
        }
      }
    })();
    return () => void (live = false);
  }, [open, active, typesKey, mainType, recordId, saved, refresh, setSessions]);

  // A phone added a page to one of our sessions.
  useEffect(() => {
    if (!open) return;
    const onChanged = (e: Event) => {
      const d = (e as CustomEvent<Record<string, unknown>>).detail;
      if (d?.action !== "attachment_uploaded") return;
      const type = Object.keys(sessionsRef.current).find((t) => sessionsRef.current[t].id === d.session_id);
      if (type) void refresh(type);
    };
    window.addEventListener("DATA_CHANGED", onChanged);
    return () => window.removeEventListener("DATA_CHANGED", onChanged);
  }, [open, refresh]);

  const removePage = async (type: string, pageId: Id) => {
    try {
      const session = sessionsRef.current[type];
      if (!session) return;
      await deleteMobileUploadFile(pageId, session.id);
      setSessions((s) => {
        const session = s[type];
        if (!session) return s;
        const pages = session.pages.filter((p) => p.id !== pageId);
        return { ...s, [type]: { ...session, pages, status: pages.length ? "UPLOADED" : "PENDING" } };
      });
      toast.success("Page removed");
    } catch (err) {
      logWriteError("Failed to remove page:", err);
      toastWriteError(err);
    }
  };

  const setPagePreview = (type: string, pageId: Id, url: string | undefined) =>
    setSessions((s) =>
      s[type] ? { ...s, [type]: { ...s[type], pages: s[type].pages.map((p) => (p.id === pageId ? { ...p, resolvedUrl: url } : p)) } } : s,
    );

  const patchSession = (type: string, id: string, patch: Partial<MobileUploadSession>) =>
    setSessions((s) => (s[type]?.id === id ? { ...s, [type]: { ...s[type], ...patch } } : s));

  // The pages are on the record (or, for a record not created yet, with the caller): each path
  // is reported once, and the session is done.
  const settle = (type: string, session: MobileUploadSession, paths: string[]) => {
    invalidateDocumentMeta(paths);
    let n = 0;
    for (const path of paths) {
      if (reported.current.has(path)) continue;
      reported.current.add(path);
      onUploadComplete?.({ path, type });
      n += 1;
    }
    patchSession(type, session.id, { status: "COMPLETED", pages: [], unsure: false, closed: false, failure: undefined });
    return n;
  };

  // A closed session takes no completion; its pages are stored files, attached like any other,
  // save those the record already lists (an attach whose answer was lost).
  const attachOneByOne = async (type: string, session: MobileUploadSession) => {
    if (saved && recordId !== undefined && recordId !== null) {
      const onRecord = new Set(toAttachmentRefs(await getRecordDocuments(mainType, recordId)).map((r) => r.path));
      for (const page of session.pages) {
        if (attachedOne.current.has(page.path) || onRecord.has(page.path)) continue;
        await attachDocumentToRecord(mainType, recordId, page.path, type, batchId?.());
        attachedOne.current.add(page.path);
      }
    }
    return settle(type, session, session.pages.map((p) => p.path));
  };

  // How the session stands, after a completion whose answer was lost or that was refused: pages
  // it attached are settled; an open one keeps its pages for another try.
  const afterLostCompletion = async (type: string, session: MobileUploadSession, lost?: unknown): Promise<number | null> => {
    let standing: Standing;
    try {
      standing = await readStanding(session.id);
    } catch (err) {
      AppLogger.error(`Failed to read mobile upload session for ${type}:`, err);
      patchSession(type, session.id, { unsure: true });
      return null;
    }
    // The session's own account settles the completion that went unanswered: a second one of a
    // completed session is refused by the server, never done twice.
    if (isWriteUnknown(lost)) settleWrite(lost.key, standing.state === "attached" ? { kind: "done", result: null } : { kind: "absent" });
    if (standing.state === "attached") return settle(type, session, standing.paths);
    if (standing.state === "closed") {
      patchSession(type, session.id, { unsure: false, closed: true });
      return attachOneByOne(type, { ...session, closed: true });
    }
    patchSession(type, session.id, { unsure: false });
    return null;
  };

  const finalizeOne = async (type: string): Promise<number> => {
    let session = sessionsRef.current[type];
    if (session.unsure) {
      const n = await afterLostCompletion(type, session);
      if (n !== null) return n;
      session = sessionsRef.current[type];
      if (session.unsure) throw new Error("The server could not say whether these pages were attached");
    }
    if (session.closed) return attachOneByOne(type, session);
    const config = configs.find((c) => c.documentType === type);
    const names = session.pages.map((p, i) =>
      buildAttachmentFileName({
        documentType: type,
        namingFormat: config?.namingFormat,
        recordId: recordId ?? undefined,
        recordData: recordData ?? {},
        originalName: lastSegment(p.path),
        pageIndex: i + 1,
        pageTotal: session.pages.length,
      }),
    );
    try {
      await completeMobileUpload(session.id, names);
    } catch (err) {
      // The session may have been completed though the answer never came, or closed since: the
      // server's own account decides, never a second completion sent blind.
      const n = await afterLostCompletion(type, session, err);
      if (n !== null) return n;
      throw err;
    }
    return settle(type, session, session.pages.map((p) => p.path));
  };

  // Answers how many sessions failed: their pages stay, marked, for Upload to try again.
  const finalizeAll = async (): Promise<number> => {
    let attached = 0;
    let failed = 0;
    for (const type of types) {
      const session = sessionsRef.current[type];
      if (!session || session.status === "COMPLETED" || session.pages.length === 0) continue;
      try {
        attached += await finalizeOne(type);
      } catch (err) {
        failed += 1;
        AppLogger.error(`Failed to finalize mobile upload for ${type}:`, err);
        patchSession(type, session.id, { failure: formatError(err) });
      }
    }
    if (attached > 0) toast.success(`${attached} document${attached > 1 ? "s" : ""} attached`);
    if (failed > 0) toast.error(`${failed} document type${failed > 1 ? "s" : ""} failed to attach`);
    return failed;
  };

  const hasPending = () => Object.values(sessionsRef.current).some((s) => s.pages.length > 0 && s.status !== "COMPLETED");

  const discardAll = () => {
    const all = Object.values(sessionsRef.current);
    setSessions(() => ({}));
    void Promise.all(
      all.map((s) => cancelMobileUploadSession(s.id).catch((err) => AppLogger.error("Failed to cancel mobile upload session:", err))),
    );
  };

  return { sessions, baseUrl, refresh, removePage, setPagePreview, finalizeAll, hasPending, discardAll };
}
