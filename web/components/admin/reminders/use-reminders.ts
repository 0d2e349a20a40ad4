"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { useEditedForm, type Who } from "@/components/admin/use-edited-form";
import { useReadAgain } from "@/lib/writes/read-again";
import { logWriteError, toastWriteError, type EndingWords } from "@/lib/writes/write-toast";
import {
  formFromConfig,
  newReminderForm,
  REMINDER_FIELD_LABELS,
  reminderChanges,
  reminderFormProblem,
  reminderRequest,
  testBody,
  type ReminderForm,
} from "@/lib/admin/reminders";
import { EVENTS } from "@/lib/constants";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import { changedBy, isWriteUnknown, type WriteUnknownError } from "@/lib/server-api";
import type { Id, ReminderConfig, ReminderLog, User } from "@/lib/server-api";
import { AppLogger } from "@/lib/logger";
import { sendOsNotification } from "@/lib/notifications/os";
import * as ServerApi from "@/lib/server-api";

const labelOf = (field: string) => REMINDER_FIELD_LABELS[field as keyof ReminderForm] ?? field;
const sameId = (a: Id | null, b: Id) => a !== null && String(a) === String(b);

// A check that fails on the stored copy read just before saving: said as it is, nothing sent.
class FormProblem extends Error {}

// A write without an answer is not a failure: the toast says it is not answered yet.
const fail = (prefix: string, err: unknown, words?: EndingWords) => {
  logWriteError(prefix, err);
  toastWriteError(err, undefined, words);
};

// The rule list with its editor, the test runs and the logs dialog. The list and the logs are
// loaded with a ticket each: only the newest load may answer, so a slow answer never lands over
// a newer list or in another rule's dialog. The editor is an edited form over the stored rule:
// every list read (on opening it, on another window's change, just before saving) goes into the
// fields this administrator left alone, and an update sends only the fields they changed.
export function useReminders() {
  const [configs, setConfigs] = useState<ReminderConfig[]>([]);
  const [loading, setLoading] = useState(true);
  // Whether a list has been received; until then an empty list says nothing.
  const [loaded, setLoaded] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const listLoad = useRef(0);
  const logsLoad = useRef(0);
  const [editorOpen, setEditorOpen] = useState(false);
  const [editingId, setEditingId] = useState<Id | null>(null);
  const edited = useEditedForm<ReminderForm>("reminders", newReminderForm(), labelOf);
  const form = edited.values;
  const { take, open, update } = edited;
  // The rule the editor is open on, for the list reads that answer meanwhile.
  const editingRef = useRef<Id | null>(null);
  editingRef.current = editorOpen ? editingId : null;
  const [saving, setSaving] = useState(false);
  // A create whose answer did not come: no second Create goes out until it is settled.
  const [unanswered, setUnanswered] = useState<WriteUnknownError | null>(null);
  const [testingId, setTestingId] = useState<Id | null>(null);
  const [users, setUsers] = useState<User[]>([]);
  const [usersRead, setUsersRead] = useState<"idle" | "reading" | "failed" | "read">("idle");
  // A Retry of the list is out: said in place of its error.
  const [retrying, setRetrying] = useState(false);
  const [logsFor, setLogsFor] = useState<ReminderConfig | null>(null);
  const [logs, setLogs] = useState<ReminderLog[]>([]);
  const [logsLoading, setLogsLoading] = useState(false);

  // A list read: listed, and the open rule's stored copy taken into the editor; `by` names who
  // saved the change it was read for (another administrator or this user's other window).
  const taken = useCallback(
    (list: ReminderConfig[], by?: Who) => {
      setConfigs(list);
      const open = editingRef.current;
      const stored = open === null ? undefined : list.find((c) => sameId(open, c.id));
      if (stored) take(formFromConfig(stored), by);
    },
    [take],
  );

  const load = useCallback(async (by?: Who) => {
    const ticket = ++listLoad.current;
    try {
      const list = await ServerApi.getReminderConfigs();
      if (ticket !== listLoad.current) return;
      taken(list, by);
      setLoaded(true);
      setLoadError(null);
    } catch (err) {
      if (ticket !== listLoad.current) return;
      fail("Failed to load reminder configs:", err);
      setLoadError(ServerApi.formatError(err));
    } finally {
      if (ticket === listLoad.current) {
        setLoading(false);
        setRetrying(false);
      }
    }
  }, [taken]);

  const retry = () => {
    setLoadError(null);
    setRetrying(true);
    void load();
  };

  useEffect(() => {
    void load();
  }, [load]);
  useReadAgain("reminders", () => load());

  // A change of a rule: the list is read again. This window's own too: a write whose answer was
  // lost, stored after the page read the list, is told by its push alone.
  useEffect(() => {
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      if (d?.type === "ReminderConfig") void load(() => changedBy(d.client_id));
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, [load]);

  // A rule's write settled after its answer did not come (a toggle, a delete, a create): the
  // list shows the rules as they now are.

  // The users to pick from are fetched once, when a rule first targets users; until they are in,
  // the box says so rather than that there are none.
  useEffect(() => {
    if (!editorOpen || form.targetType !== "USERS" || usersRead !== "idle") return;
    setUsersRead("reading");
    ServerApi.getUsers()
      .then((list) => {
        setUsers(list);
        setUsersRead("read");
      })
      .catch((err) => {
        AppLogger.error("Failed to load users for reminder targeting:", err);
        setUsersRead("failed");
      });
  }, [editorOpen, form.targetType, usersRead]);

  const openNew = () => {
    setEditingId(null);
    open(newReminderForm());
    setEditorOpen(true);
  };
  // Opened on the listed copy, then on the rule as stored now.
  const openEdit = (c: ReminderConfig) => {
    setEditingId(c.id);
    editingRef.current = c.id;
    open(formFromConfig(c));
    setEditorOpen(true);
    void load();
  };
  const setForm = useCallback((change: (f: ReminderForm) => ReminderForm) => update(change), [update]);

  // The rule as stored now, taken into the editor; one another administrator deleted is said.
  const readRule = async (id: Id): Promise<ReminderForm> => {
    const list = await ServerApi.getReminderConfigs();
    ++listLoad.current;
    // Listed only: the save takes the stored copy into the editor itself.
    setConfigs(list);
    const stored = list.find((c) => sameId(id, c.id));
    if (!stored) throw new FormProblem("This reminder was deleted by another administrator");
    return formFromConfig(stored);
  };

  const save = async () => {
    const problem = reminderFormProblem(form);
    if (problem) {
      toast.error(problem);
      return;
    }
    if (editingId !== null) return saveChanges(editingId);
    const request = reminderRequest(form);
    setSaving(true);
    try {
      await ServerApi.createReminderConfig(request);
      toast.success("Reminder created");
      setEditorOpen(false);
      void load();
    } catch (err) {
      fail("Failed to save reminder:", err, { absent: "reminder" });
      if (isWriteUnknown(err)) void settleCreate(err);
    } finally {
      setSaving(false);
    }
  };

  // An update sends only the fields this administrator changed, laid over the rule read just now.
  const saveChanges = async (id: Id) => {
    setSaving(true);
    try {
      const done = await edited.submit({
        read: () => readRule(id),
        send: async (fresh, changed) => {
          const problem = reminderFormProblem(fresh);
          if (problem) throw new FormProblem(problem);
          await ServerApi.updateReminderConfig(id, reminderChanges(fresh, changed));
          return { result: null };
        },
      });
      if (done.kind === "held") return;
      if (done.kind === "sent") toast.success("Reminder updated");
      setEditorOpen(false);
      void load();
    } catch (err) {
      if (err instanceof FormProblem) toast.error(err.message);
      else fail("Failed to save reminder:", err);
    } finally {
      setSaving(false);
    }
  };

  // The write path settles the create (its late answer, or the list read once the server can no
  // longer be storing it); its toast says how it ended, and a stored rule closes the editor.
  const settleCreate = async (err: WriteUnknownError) => {
    setUnanswered(err);
    const ended = await err.settled;
    setUnanswered(null);
    if (ended.kind === "done") setEditorOpen(false);
  };

  const remove = async (c: ReminderConfig) => {
    if (!window.confirm(`Delete reminder "${c.name}"?`)) return;
    try {
      await ServerApi.deleteReminderConfig(c.id);
      toast.success("Reminder deleted");
      void load();
    } catch (err) {
      fail("Failed to delete reminder:", err);
    }
  };

  const toggleActive = async (c: ReminderConfig) => {
    try {
      await ServerApi.updateReminderConfig(c.id, { isActive: !c.isActive });
      void load();
    } catch (err) {
      fail("Failed to toggle reminder:", err);
    }
  };

  const test = async (c: ReminderConfig) => {
    setTestingId(c.id);
    try {
      const r = await ServerApi.testReminderConfig(c.id);
      if (r.conditionMet) {
        toast.warning(`Condition violated: ${r.details?.status || "issue found"}`, { description: `Reminder "${r.configName}" would fire now.` });
        await sendOsNotification(`Test Reminder: ${r.configName}`, testBody(r), "Failed to send test OS notification:");
      } else {
        toast.success(`Condition met: ${r.details?.status || "all good"}`, { description: `Reminder "${r.configName}" would NOT fire.` });
      }
    } catch (err) {
      fail("Failed to test reminder:", err);
    } finally {
      setTestingId(null);
    }
  };

  // `quiet`: the open dialog reads again over what it shows, without emptying it first.
  const readLogs = async (c: ReminderConfig, quiet: boolean) => {
    const ticket = ++logsLoad.current;
    if (!quiet) {
      setLogs([]);
      setLogsLoading(true);
    }
    try {
      const list = await ServerApi.getReminderLogs(c.id, 50);
      if (ticket === logsLoad.current) setLogs(list);
    } catch (err) {
      if (ticket === logsLoad.current) fail("Failed to load logs:", err);
      else AppLogger.error("Failed to load logs:", err);
    } finally {
      if (ticket === logsLoad.current) setLogsLoading(false);
    }
  };
  const showLogs = (c: ReminderConfig) => {
    setLogsFor(c);
    return readLogs(c, false);
  };
  useReadAgain("reminder-logs", logsFor && (() => readLogs(logsFor, true)));
  const closeLogs = () => {
    logsLoad.current += 1;
    setLogsFor(null);
  };

  return {
    configs, loading, loaded, loadError, retry, retrying, editorOpen, setEditorOpen, editingId, form, setForm, field: edited.fieldProps, clashes: edited.clashes, saving, unanswered, testingId, users,
    usersRead, retryUsers: () => setUsersRead("idle"),
    logsFor, logs, logsLoading, openNew, openEdit, save, remove, toggleActive, test, showLogs, closeLogs,
  };
}

export type Reminders = ReturnType<typeof useReminders>;
