"use client";
// Phone upload sessions of one opening of the attach dialog, one per document type.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { buildAttachmentFileName, type AttachmentRef } from "@/lib/documents";
import { invalidateDocumentMeta } from "@/lib/documents/meta-cache";
import { AppLogger } from "@/lib/logger";
import {
  cancelMobileUploadSession,
  completeMobileUpload,
  createMobileUploadSession,
  deleteMobileUploadFile,
  formatError,
  getFileUrl,
  getMobileServerUrl,
  getMobileUploadFiles,
  type DocumentConfig,
  type Id,
} from "@/lib/server-api";

export interface MobilePage {
  id: Id;
  path: string;
  resolvedUrl?: string;
}

export interface MobileUploadSession {
  id: string;
  status: string;
  pages: MobilePage[];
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
  onUploadComplete?: (ref: AttachmentRef) => void;
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf("/") + 1) || "image.jpg";

export function useMobileUploadSessions({ open, active, types, configs, mainType, recordId, saved = true, recordData, onUploadComplete }: MobileSessionsInput) {
  const [sessions, setSessionsState] = useState<Sessions>({});
  const sessionsRef = useRef<Sessions>({});
  const creating = useRef(new Set<string>());
  const [baseUrl, setBaseUrl] = useState<string | null>(null);
  const setSessions = useCallback((fn: (s: Sessions) => Sessions) => {
    sessionsRef.current = fn(sessionsRef.current);
    setSessionsState(sessionsRef.current);
  }, []);

  useEffect(() => {
    if (!open) {
      setSessions(() => ({}));
      creating.current.clear();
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
      if (!session) return;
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
      AppLogger.error("Failed to remove page:", err);
      toast.error(formatError(err));
    }
  };

  const setPagePreview = (type: string, pageId: Id, url: string | undefined) =>
    setSessions((s) =>
      s[type] ? { ...s, [type]: { ...s[type], pages: s[type].pages.map((p) => (p.id === pageId ? { ...p, resolvedUrl: url } : p)) } } : s,
    );

  // Answers how many sessions failed: their pages stay, for Upload to try again.
  const finalizeAll = async (): Promise<number> => {
    let attached = 0;
    let failed = 0;
    for (const type of types) {
      const session = sessionsRef.current[type];
      if (!session || session.status === "COMPLETED" || session.pages.length === 0) continue;
      try {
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
        await completeMobileUpload(session.id, names);
        invalidateDocumentMeta(session.pages.map((p) => p.path));
        for (const p of session.pages) onUploadComplete?.({ path: p.path, type });
        attached += session.pages.length;
        setSessions((s) => ({ ...s, [type]: { ...session, status: "COMPLETED", pages: [] } }));
      } catch (err) {
        failed += 1;
        AppLogger.error(`Failed to finalize mobile upload for ${type}:`, err);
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
