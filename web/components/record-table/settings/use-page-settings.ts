"use client";
// The dialog's choices with their reads and writes. Each opening reads anew; an answer of an
// earlier opening, or one that arrives after the dialog closed, is dropped, and an answer that
// arrives after the user changed a part leaves that part as the user left it.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { toastWriteError } from "@/components/ui/write-toast";
import { AppLogger } from "@/lib/logger";
import {
  applyLoadedSettings,
  editedFormat,
  editedPart,
  initialPageSettings,
  NO_EDITS,
  pageSettingsWrites,
  type LoadedPageSettings,
  type PageSettingsState,
  type PageSettingsWrite,
  type SettingsEdits,
  type SettingsPart,
} from "@/lib/records/page-settings";
import type { RecordKind, RequiredFields } from "@/lib/server-api";
import {
  formatError,
  getAppSetting,
  getDocumentConfigs,
  getPageConfig,
  saveDocumentConfig,
  savePageConfig,
  saveRequiredFields,
} from "@/lib/server-api";

// Unlike the rows' reader, a failure here is a failure: a save must not write an empty map over
// rules that could not be read.
async function readRequiredFields(kind: RecordKind): Promise<RequiredFields> {
  const answer = await getAppSetting(`requiredFields:${kind}`);
  const value = answer?.value;
  return typeof value === "string" && value !== "" ? JSON.parse(value) : {};
}

export type LoadPhase = "idle" | "loading" | "loaded" | "failed";

function send(write: PageSettingsWrite): Promise<unknown> {
  switch (write.write) {
    case "documentConfig":
      return saveDocumentConfig(write.kind, write.documentType, write.request);
    case "requiredFields":
      return saveRequiredFields(write.kind, write.map);
    case "pageConfig":
      return savePageConfig(write.tableId, write.request);
  }
}

export function usePageSettings(kind: RecordKind, tableId: string | undefined, open: boolean) {
  const [state, setState] = useState<PageSettingsState>(initialPageSettings);
  const [phase, setPhase] = useState<LoadPhase>("idle");
  const [saving, setSaving] = useState(false);
  const edits = useRef<SettingsEdits>(NO_EDITS);
  const loadTag = useRef(0);
  const opened = useRef(false);
  const [reloads, setReloads] = useState(0);

  // A new kind starts from no choices.
  useEffect(() => {
    setState((s) => ({ ...s, documentTypes: [], storedTypes: [], namingFormats: {} }));
  }, [kind]);

  useEffect(() => {
    const tag = ++loadTag.current;
    if (!open) {
      opened.current = false;
      return;
    }
    // A new opening starts without edits; a retry keeps what the user changed meanwhile.
    if (!opened.current) edits.current = NO_EDITS;
    opened.current = true;
    setPhase("loading");
    const reads = [
      getDocumentConfigs(kind),
      tableId ? getPageConfig(tableId) : Promise.resolve(undefined),
      readRequiredFields(kind),
    ] as const;
    Promise.allSettled(reads).then(([configs, pageConfig, required]) => {
      if (tag !== loadTag.current) return;
      const failures = [configs, pageConfig, required].filter((r) => r.status === "rejected");
      for (const f of failures) AppLogger.error("Failed to load configs", (f as PromiseRejectedResult).reason);
      const loaded: LoadedPageSettings = {
        configs: configs.status === "fulfilled" && Array.isArray(configs.value) ? configs.value : undefined,
        pageConfig: pageConfig.status === "fulfilled" ? pageConfig.value : undefined,
        requiredFields: required.status === "fulfilled" ? required.value : undefined,
      };
      setState((s) => applyLoadedSettings(s, edits.current, loaded));
      setPhase(failures.length > 0 ? "failed" : "loaded");
    });
    return () => {
      loadTag.current++;
    };
  }, [open, kind, tableId, reloads]);

  const retry = useCallback(() => setReloads((n) => n + 1), []);

  const change = useCallback((part: SettingsPart, update: (s: PageSettingsState) => PageSettingsState) => {
    edits.current = editedPart(edits.current, part);
    setState(update);
  }, []);

  const changeFormat = useCallback((type: string, format: string) => {
    edits.current = editedFormat(edits.current, type);
    setState((s) => ({ ...s, namingFormats: { ...s.namingFormats, [type]: format } }));
  }, []);

  // Answers true when every write succeeded; writes that succeeded stay saved either way.
  const save = useCallback(async (): Promise<boolean> => {
    setSaving(true);
    try {
      await Promise.all(pageSettingsWrites(state, kind, tableId).map(send));
      toast.success("Settings saved successfully");
      return true;
    } catch (err) {
      AppLogger.error("Failed to save settings", err);
      toastWriteError(err);
      return false;
    } finally {
      setSaving(false);
    }
  }, [state, kind, tableId]);

  return { state, phase, saving, change, changeFormat, save, retry };
}
