"use client";
// The dialog's choices with their reads and writes. Each opening reads anew; an answer of an
// earlier opening, or one that arrives after the dialog closed, is dropped, and an answer that
// arrives after the user changed a part leaves that part as the user left it. A save reads the
// settings again and writes only the records holding this administrator's changes, each as stored
// now with those changes over it, so another administrator's save of other settings stays.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { NOTHING_CHANGED, warnNotSaved, type Clash } from "@/components/admin/use-edited-form";
import { useReadAgain } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import { editedFields, takeStored } from "@/lib/admin/edited-form";
import { AppLogger } from "@/lib/logger";
import { FIELD_LABELS } from "@/lib/records/kinds";
import {
  applyLoadedSettings,
  editedFormat,
  editedPart,
  editedWrites,
  initialPageSettings,
  NO_EDITS,
  settingsFieldLabel,
  settingsFields,
  withRequiredFields,
  type LoadedPageSettings,
  type PageSettingsState,
  type PageSettingsWrite,
  type SettingsEdits,
  type SettingsPart,
} from "@/lib/records/page-settings";
import type { RecordKind, RequiredFields } from "@/lib/server-api";
import {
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

// The three reads, each of which may fail on its own.
function readSettings(kind: RecordKind, tableId: string | undefined) {
  return [
    getDocumentConfigs(kind),
    tableId ? getPageConfig(tableId) : Promise.resolve(undefined),
    readRequiredFields(kind),
  ] as const;
}

// The settings as stored, before anything the user changed.
const storedFields = (loaded: LoadedPageSettings) => settingsFields(applyLoadedSettings(initialPageSettings(), NO_EDITS, loaded));
const labelOf = (field: string) => settingsFieldLabel(field, (key) => FIELD_LABELS[key] ?? key);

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
  // The stored settings this user's changes are made over, as flat fields.
  const base = useRef<Record<string, unknown>>({});
  const [clashes, setClashes] = useState<Clash[]>([]);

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
    if (!opened.current) {
      edits.current = NO_EDITS;
      setClashes([]);
    }
    opened.current = true;
    setPhase("loading");
    Promise.allSettled(readSettings(kind, tableId)).then(([configs, pageConfig, required]) => {
      if (tag !== loadTag.current) return;
      const failures = [configs, pageConfig, required].filter((r) => r.status === "rejected");
      for (const f of failures) AppLogger.error("Failed to load configs", (f as PromiseRejectedResult).reason);
      const loaded: LoadedPageSettings = {
        configs: configs.status === "fulfilled" && Array.isArray(configs.value) ? configs.value : undefined,
        pageConfig: pageConfig.status === "fulfilled" ? pageConfig.value : undefined,
        requiredFields: required.status === "fulfilled" ? required.value : undefined,
      };
      setState((s) => applyLoadedSettings(s, edits.current, loaded));
      if (failures.length === 0) base.current = storedFields(loaded);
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

  // A fresh stored copy taken in over `shown`: the fields this user left alone follow it, and a
  // field another administrator changed under this user's change is a clash, noted.
  const takeFresh = useCallback(async (shown: PageSettingsState) => {
    const [configs, pageConfig, requiredFields] = await Promise.all(readSettings(kind, tableId));
    const loaded: LoadedPageSettings = { configs: Array.isArray(configs) ? configs : [], pageConfig, requiredFields };
    const form = { base: base.current, values: settingsFields(shown) };
    const edited = new Set(editedFields(form));
    const stored = storedFields(loaded);
    const next = takeStored(form, stored);
    base.current = next.base;
    setState((s) => withRequiredFields(applyLoadedSettings(s, edits.current, loaded), next.values));
    const found = next.clashes.map((field) => ({ field, label: labelOf(field), theirs: stored[field] }));
    if (found.length > 0) setClashes(found);
    return { next, edited, found };
  }, [kind, tableId]);

  // Saved while the connection was down: taken in as on a save's own read, or the read retried.
  const shownState = useRef(state);
  shownState.current = state;
  useReadAgain("page-settings", !open ? null : phase === "loaded" ? () => takeFresh(shownState.current) : retry);

  // Answers true when every write succeeded; writes that succeeded stay saved either way.
  const save = useCallback(async (): Promise<boolean> => {
    setSaving(true);
    try {
      const { next, edited, found } = await takeFresh(state);
      if (found.length > 0) {
        warnNotSaved(found.map((c) => c.label));
        return false;
      }
      const writes = editedWrites(state, next.values, edited, kind, tableId);
      setClashes([]);
      if (writes.length === 0) {
        toast.info(NOTHING_CHANGED);
        return true;
      }
      await Promise.all(writes.map(send));
      toast.success("Settings saved successfully");
      return true;
    } catch (err) {
      logWriteError("Failed to save settings", err);
      toastWriteError(err);
      return false;
    } finally {
      setSaving(false);
    }
  }, [state, kind, tableId, takeFresh]);

  return { state, phase, saving, change, changeFormat, save, retry, clashes };
}
