"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { logWriteError, toastWriteError } from "@/components/ui/write-toast";
import { formFromConfig, newReminderForm, reminderFormProblem, reminderRequest, testBody, type ReminderForm } from "@/lib/admin/reminders";
import { isWriteUnknown, type WriteUnknownError } from "@/lib/server-api";
import type { Id, ReminderConfig, ReminderLog, User } from "@/lib/server-api";
import { AppLogger } from "@/lib/logger";
import { sendOsNotification } from "@/lib/notifications/os";
import { useWriteSettled } from "@/lib/use-write-settled";
import * as ServerApi from "@/lib/server-api";

// A write without an answer is not a failure: the toast says it is not answered yet.
const fail = (prefix: string, err: unknown) => {
  logWriteError(prefix, err);
  toastWriteError(err);
};

// The rule list with its editor, the test runs and the logs dialog. The list and the logs are
// loaded with a ticket each: only the newest load may answer, so a slow answer never lands over
// a newer list or in another rule's dialog.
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
  const [form, setForm] = useState<ReminderForm>(newReminderForm);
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

  const load = useCallback(async () => {
    const ticket = ++listLoad.current;
    try {
      const list = await ServerApi.getReminderConfigs();
      if (ticket !== listLoad.current) return;
      setConfigs(list);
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
  }, []);

  const retry = () => {
    setLoadError(null);
    setRetrying(true);
    void load();
  };

  useEffect(() => {
    void load();
  }, [load]);

  // A rule's write settled after its answer did not come (a toggle, a delete, a create): the
  // list shows the rules as they now are.
  useWriteSettled(["create_reminder_config", "update_reminder_config", "delete_reminder_config"], () => void load());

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
    setForm(newReminderForm());
    setEditorOpen(true);
  };
  const openEdit = (c: ReminderConfig) => {
    setEditingId(c.id);
    setForm(formFromConfig(c));
    setEditorOpen(true);
  };

  const save = async () => {
    const problem = reminderFormProblem(form);
    if (problem) {
      toast.error(problem);
      return;
    }
    const request = reminderRequest(form);
    const creating = editingId === null;
    setSaving(true);
    try {
      if (!creating) await ServerApi.updateReminderConfig(editingId, request);
      else await ServerApi.createReminderConfig(request);
      toast.success(creating ? "Reminder created" : "Reminder updated");
      setEditorOpen(false);
      void load();
    } catch (err) {
      fail("Failed to save reminder:", err);
      if (creating && isWriteUnknown(err)) void settleCreate(err);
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

  const showLogs = async (c: ReminderConfig) => {
    const ticket = ++logsLoad.current;
    setLogsFor(c);
    setLogs([]);
    setLogsLoading(true);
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
  const closeLogs = () => {
    logsLoad.current += 1;
    setLogsFor(null);
  };

  return {
    configs, loading, loaded, loadError, retry, retrying, editorOpen, setEditorOpen, editingId, form, setForm, saving, unanswered, testingId, users,
    usersRead, retryUsers: () => setUsersRead("idle"),
    logsFor, logs, logsLoading, openNew, openEdit, save, remove, toggleActive, test, showLogs, closeLogs,
  };
}

export type Reminders = ReturnType<typeof useReminders>;
