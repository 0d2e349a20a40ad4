"use client";

import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useReadAgain } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError } from "@/lib/writes/write-toast";
import {
  BACKUP_FIELD_LABELS,
  backupRequest,
  endpointOf,
  formFromSettings,
  newBackupForm,
  NO_SECRETS,
  secretsInClear,
  testRequest,
  type BackupForm,
  type BackupSecrets,
} from "@/lib/admin/backup";
import type { BackupSettings } from "@/lib/server-api";
import { EVENTS } from "@/lib/constants";
import { AppLogger } from "@/lib/logger";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import * as ServerApi from "@/lib/server-api";
import { changedBy } from "@/lib/server-api";
import { CLIENT_ID } from "@/lib/ws-client";

import { requestOf, useEditedForm, type Who } from "../use-edited-form";
import { useRead } from "../use-read";

import type { BackupResults } from "./use-backup-status";

interface Stored {
  hasPassword: boolean;
  hasPrivateKey: boolean;
  hasKeyPassphrase: boolean;
  hostKeySha256: string;
  hostKeyEndpoint: string;
}
// A request that may not go is said, and answered as it is.
function problemOf<T extends object>(built: T | { problem: string }): T | { problem: string } {
  if ("problem" in built) toast.error(built.problem);
  return built;
}

const NOTHING_STORED: Stored = { hasPassword: false, hasPrivateKey: false, hasKeyPassphrase: false, hostKeySha256: "", hostKeyEndpoint: "" };
const storedOf = (s: BackupSettings): Stored => ({
  hasPassword: s.hasPassword === true,
  hasPrivateKey: s.hasPrivateKey === true,
  hasKeyPassphrase: s.hasKeyPassphrase === true,
  hostKeySha256: s.hostKeySha256 ?? "",
  hostKeyEndpoint: s.hostKeyEndpoint ?? "",
});

const labelOf = (field: string) => BACKUP_FIELD_LABELS[field as keyof BackupForm] ?? field;

// The backup form, its write-only secret boxes, what the server says it holds, and the three
// actions. Nothing is written before the stored settings have been read. Each action writes the
// whole form (the commands take no part of it), so it reads the stored settings first and sends
// them with this administrator's changes over them: another administrator's saved fields stay.
// The user's other window's saves of the settings, as this form's values.
const OWN_WRITES = {
  things: () => ["backup-settings"],
  formOf: (params: unknown) => {
    const r = requestOf(params);
    return r && formFromSettings(r as unknown as BackupSettings);
  },
};

export function useBackupSettings(results: BackupResults) {
  const edited = useEditedForm<BackupForm>("backupSettings", newBackupForm(), labelOf, OWN_WRITES);
  const { take, reading, mergeFresh } = edited;
  const form = edited.values;
  const [secrets, setSecrets] = useState<BackupSecrets>(NO_SECRETS);
  const [stored, setStored] = useState<Stored>(NOTHING_STORED);
  const [saving, setSaving] = useState(false);
  const [starting, setStarting] = useState(false);
  const [testing, setTesting] = useState(false);
  const [inClear, setInClear] = useState(false);
  const alive = useRef(true);
  // Only the newest read of the pinned key may answer.
  const keyRead = useRef(0);

  // Every write sends the whole form, so none goes out before the stored settings are shown.
  const read = useRead(async (current) => {
    const s = await ServerApi.getBackupSettings();
    if (!current() || !s) return;
    take(formFromSettings(s));
    setStored(storedOf(s));
  }, "Failed to load backup settings:");

  // The form to write: the stored settings read now, with this administrator's changes over them;
  // null when another administrator changed one of those fields meanwhile (the user is told).
  const merged = () =>
    mergeFresh(async () => {
      const s = await ServerApi.getBackupSettings();
      if (!s) return {};
      if (alive.current) setStored(storedOf(s));
      return formFromSettings(s);
    });

  useEffect(() => {
    alive.current = true;
    ServerApi.getAppConfig()
      .then((c) => alive.current && setInClear(secretsInClear(typeof c?.server_url === "string" ? c.server_url : "")))
      .catch(() => {});
    return () => {
      alive.current = false;
    };
  }, []);

  // After every new result the pinned key is read again: a test saves its endpoint first (which
  // may drop the pin) and a passed one pins the key and stores the typed secrets.
  const { count, lastStatus } = results;
  useEffect(() => {
    if (count === 0) return;
    const ticket = ++keyRead.current;
    ServerApi.getBackupSettings()
      .then((s) => {
        if (!s || !alive.current || ticket !== keyRead.current) return;
        setStored(storedOf(s));
        if (lastStatus === "test-ok") setSecrets(NO_SECRETS);
      })
      .catch((err) => AppLogger.error("Failed to read the pinned SFTP host key:", err));
  }, [count, lastStatus]);

  // Saved while the connection was down, or by another administrator (pushed): read again into
  // the fields left untouched.
  const readAgain = (by?: Who) => {
    if (!read.ready) return read.retry();
    const ticket = ++keyRead.current;
    const mark = reading();
    ServerApi.getBackupSettings()
      .then((s) => {
        if (!s || !alive.current || ticket !== keyRead.current) return;
        take(formFromSettings(s), by, mark);
        setStored(storedOf(s));
      })
      .catch((err) => AppLogger.error("Failed to load backup settings:", err));
  };
  const readAgainNow = useRef(readAgain);
  readAgainNow.current = readAgain;
  useReadAgain("backup-settings", () => readAgain());
  useEffect(() => {
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      if (d?.key === "backup" && d.client_id !== CLIENT_ID) readAgainNow.current(() => changedBy(d.client_id));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, []);
  const readForm = async () => {
    const s = await ServerApi.getBackupSettings();
    return s ? formFromSettings(s) : {};
  };
  const saveNow = useRef<() => Promise<void>>(async () => {});

  const save = async () => {
    if (!read.ready || "problem" in problemOf(backupRequest(form, secrets))) return;
    setSaving(true);
    try {
      const values = await merged();
      const built = values && problemOf(backupRequest(values, secrets));
      if (!built || "problem" in built) return;
      const request = built.request;
      await edited.sendWatched(values, edited.edited(), async () => (await ServerApi.saveBackupSettings(request), { result: null }), readForm, (theirs) => {
        edited.edit(theirs);
        void saveNow.current();
      });
      const endpoint = endpointOf(values);
      setStored((s) => ({
        hasPassword: s.hasPassword || secrets.password !== "",
        hasPrivateKey: s.hasPrivateKey || secrets.privateKey.trim() !== "",
        hasKeyPassphrase: s.hasKeyPassphrase || secrets.keyPassphrase !== "",
        hostKeySha256: endpoint === s.hostKeyEndpoint ? s.hostKeySha256 : "",
        hostKeyEndpoint: endpoint,
      }));
      setSecrets(NO_SECRETS);
      toast.success("Backup settings saved successfully");
    } catch (err) {
      logWriteError("Failed to save backup settings:", err);
      toastWriteError(err);
    } finally {
      setSaving(false);
    }
  };

  saveNow.current = save;

  const runNow = async () => {
    if (!read.ready || "problem" in problemOf(backupRequest(form, secrets))) return;
    setStarting(true);
    try {
      const values = await merged();
      const built = values && problemOf(backupRequest(values, secrets));
      if (!built || "problem" in built) return;
      await ServerApi.runBackupNow(built.request);
      edited.saved(values, values);
      toast.success("Backup started — progress appears below");
    } catch (err) {
      logWriteError("Failed to start backup:", err);
      toastWriteError(err);
    } finally {
      setStarting(false);
    }
  };

  const test = async () => {
    if (!read.ready || "problem" in problemOf(testRequest(form, secrets))) return;
    setTesting(true);
    try {
      const values = await merged();
      const built = values && problemOf(testRequest(values, secrets));
      if (!built || "problem" in built) return;
      await ServerApi.testBackupConnection(built.request);
      toast.info("Testing SFTP connection — watch the log below");
    } catch (err) {
      logWriteError("Failed to test SFTP connection:", err);
      toastWriteError(err);
    } finally {
      setTesting(false);
    }
  };



  return { form, edit: edited.edit, field: edited.fieldProps, clashes: edited.clashes, secrets, setSecrets, stored, read, saving, starting, testing, save, runNow, test, warnInClear: inClear };
}
