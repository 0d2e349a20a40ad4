"use client";

import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

import { NewUserForm, type NewUserDraft } from "@/components/admin/users/new-user-form";
import { PermissionsCard } from "@/components/admin/users/permissions-card";
import { UserListCard } from "@/components/admin/users/user-list-card";
import { ErrorDisplay } from "@/components/frame/error-display";
import { useReadAgain } from "@/lib/writes/read-again";
import { Card, CardHeader, CardTitle } from "@/components/ui/card";
import { toastWriteError, writeToastId } from "@/lib/writes/write-toast";
import { requestOf, useEditedForm, type Who } from "@/components/admin/use-edited-form";
import {
  alreadyDoneText,
  isOn,
  newUserProblem,
  permissionField,
  permissionFields,
  permissionLabel,
  permissionsWithChanges,
  type PermissionChange,
  type PermissionFields,
} from "@/lib/admin/permissions";
import { EVENTS } from "@/lib/constants";
import type { DataChangedDetail } from "@/lib/records/data-changed";
import { changedBy, isWriteUnknown, settleByRead, type WriteUnknownError } from "@/lib/server-api";
import type { Id, User } from "@/lib/server-api";
import * as ServerApi from "@/lib/server-api";
import { CLIENT_ID } from "@/lib/ws-client";

const EMPTY_DRAFT: NewUserDraft = { name: "", pin: "", role: "USER" };
const CARD_HEIGHT = { height: "calc(100vh / var(--app-zoom, 1) - 12rem)" };

export function UserManagementClient() {
  const [users, setUsers] = useState<User[]>([]);
  const [selectedId, setSelectedId] = useState<Id | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [creating, setCreating] = useState(false);
  // A create whose answer did not come: Save stays off until the user list tells.
  const [unanswered, setUnanswered] = useState<WriteUnknownError | null>(null);
  // The users listed before the last create that went unanswered and was then not found: a
  // later "PIN already in use" for the same draft may be that create, stored late.
  const lostCreate = useRef<{ draft: NewUserDraft; before: Set<string> } | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [draft, setDraft] = useState<NewUserDraft>(EMPTY_DRAFT);
  // Read inside the loads, which must not restart when the selection changes.
  const selected = useRef<Id | null>(null);
  selected.current = selectedId;
  // The selected user's permissions as an edited form: every read of the users goes into it.
  // The user's other window's saves of the shown user's permissions, as this form's values.
  const permissions = useEditedForm<PermissionFields>("userPermissions", {}, permissionLabel, {
    things: () => [`user:${String(selected.current)}:permissions`],
    formOf: (params) => {
      const r = requestOf(params);
      const shown = usersRef.current.find((u) => u.id === selected.current);
      return r && shown && Array.isArray(r.permissions) ? permissionFields({ ...shown, permissions: r.permissions as User["permissions"] }) : null;
    },
  });
  const { take } = permissions;
  const shownUser = users.find((u) => u.id === selectedId) ?? null;
  // Who made the change the list was read again for: another administrator or this user's other window.
  const pushedBy = useRef<Who | undefined>(undefined);
  useEffect(() => {
    if (shownUser) take(permissionFields(shownUser), pushedBy.current);
    pushedBy.current = undefined;
  }, [shownUser, take]);

  // Every read of the list takes a number as it goes; a read answering after a later one was
  // shown is older than what the page shows, and is dropped.
  const issued = useRef(0);
  const shownRead = useRef(0);
  const lastRead = useRef<User[]>([]);
  const readList = async (): Promise<User[] | null> => {
    const mine = ++issued.current;
    const list = await ServerApi.getUsers();
    if (mine < shownRead.current) return null;
    shownRead.current = mine;
    lastRead.current = list;
    return list;
  };
  const readListRef = useRef(readList);

  const load = useCallback(async () => {
    setLoading(true);
    setLoadError(null);
    try {
      const list = await readListRef.current();
      if (!list) return;
      setUsers(list);
      if (list.length > 0 && selected.current === null) setSelectedId(list[0].id);
    } catch (err) {
      setLoadError(ServerApi.formatError(err));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const create = async () => {
    const problem = newUserProblem(draft.name, draft.pin);
    if (problem) {
      toast.error(problem);
      return;
    }
    const sent = { ...draft };
    const before = new Set(users.map((u) => String(u.id)));
    setCreating(true);
    try {
      const created = await ServerApi.createUser({ name: sent.name, pin: sent.pin, role: sent.role, isActive: true });
      await showCreated(created.id);
    } catch (err) {
      if (isWriteUnknown(err)) {
        toastWriteError(err, undefined, { absent: "user", ownDone: true });
        void settleCreate(err, sent, before);
      } else if (!(await ownLostCreate(sent, err))) toastWriteError(err);
    } finally {
      setCreating(false);
    }
  };

  // `toastId`: the toast of the create whose answer was lost, which this one replaces.
  const showCreated = async (id: Id | null, toastId?: string) => {
    lostCreate.current = null;
    await load();
    if (id !== null) setSelectedId(id);
    setFormOpen(false);
    setDraft(EMPTY_DRAFT);
    toast.success("User created successfully", { id: toastId });
  };

  // A user not listed before the send, with the name sent, is this create's.
  const findCreated = async (name: string, before: ReadonlySet<string>) =>
    (await ServerApi.getUsers()).find((u) => !before.has(String(u.id)) && u.name === name.trim()) ?? null;

  const settleCreate = async (err: WriteUnknownError, sent: NewUserDraft, before: Set<string>) => {
    setUnanswered(err);
    let found: User | null = null;
    const ended = await settleByRead(err, async () => (found = await findCreated(sent.name, before)) !== null);
    setUnanswered(null);
    if (ended.kind === "done") {
      const answered = (ended.result as { id?: Id } | undefined)?.id;
      await showCreated(answered ?? (found as User | null)?.id ?? null, writeToastId(err.key));
    } else if (ended.kind === "absent") lostCreate.current = { draft: sent, before };
  };

  // Sent again after it was not found, the same draft refused for its PIN is that first create,
  // stored late: it is listed, never reported as a PIN in use.
  const ownLostCreate = async (sent: NewUserDraft, err: unknown): Promise<boolean> => {
    const lost = lostCreate.current;
    if (!lost || JSON.stringify(lost.draft) !== JSON.stringify(sent) || !/PIN already in use/i.test(ServerApi.formatError(err))) return false;
    const found = await findCreated(sent.name, lost.before).catch(() => null);
    if (!found) return false;
    await showCreated(found.id);
    return true;
  };

  const remove = async (id: Id) => {
    if (!window.confirm("Are you sure you want to delete this user?")) return;
    try {
      await ServerApi.deleteUser(id);
      const rest = users.filter((u) => u.id !== id);
      setUsers(rest);
      if (selectedId === id) setSelectedId(rest[0]?.id ?? null);
      toast.success("User deleted");
    } catch (err) {
      toastWriteError(err);
    }
  };

  // Another administrator's change of a user: the list is read again (not while this page saves,
  // whose own reading follows). This page's own create not found when read is settled by its push.
  const busy = useRef(false);
  const usersRef = useRef(users);
  usersRef.current = users;
  const takeRef = useRef(take);
  takeRef.current = take;
  const readUsers = () => {
    if (busy.current) return;
    readList()
      .then((list) => list && !busy.current && setUsers(list))
      .catch(() => {});
  };
  useReadAgain("users", readUsers);
  useEffect(() => {
    const onChange = (e: Event) => {
      const d = (e as CustomEvent<DataChangedDetail | null>).detail;
      if (d?.type !== "user") return;
      // While a save is out its own read follows; another administrator's change of the user it
      // saves is noted, as it may put it back.
      if (busy.current) {
        if (d.action === "update" && d.data && String(d.data.id) === String(selected.current)) takeRef.current(permissionFields(d.data as unknown as User), () => changedBy(d.client_id));
        return;
      }
      pushedBy.current = () => changedBy(d.client_id);
      const lost = lostCreate.current;
      if (d.client_id === CLIENT_ID && lost && d.action === "create") return void showCreated(null);
      // This window's own too: a write whose answer was lost, stored after the page read the
      // list, is told by its push alone.
      readUsers();
    };
    window.addEventListener(EVENTS.DATA_CHANGED, onChange);
    return () => window.removeEventListener(EVENTS.DATA_CHANGED, onChange);
  }, []);

  // The command replaces the user's whole list, so the change goes onto the list as stored now,
  // not as this page last read it: another administrator's change of another entry stays, and one
  // they already made here is said, not sent again.
  // A click while a change is saved is taken when it ends, in order; its tile shows it waits.
  const [waiting, setWaiting] = useState<Array<{ tableId: string; what: PermissionChange }>>([]);
  const waitingRef = useRef(waiting);
  const [sending, setSending] = useState<string | null>(null);
  const change = (tableId: string, what: PermissionChange) => {
    if (busy.current) {
      waitingRef.current = [...waitingRef.current, { tableId, what }];
      setWaiting(waitingRef.current);
      return;
    }
    const shown = usersRef.current.find((u) => u.id === selected.current);
    if (!shown) return;
    setSending(permissionField(tableId, what));
    const on = !isOn(shown, tableId, what);
    const said = "column" in what ? "Permissions updated" : `Delete permission ${on ? "granted" : "revoked"}`;
    return saveFields({ [permissionField(tableId, what)]: on }, said, (user, by) => alreadyDoneText(user, tableId, what, on, by));
  };

  // Sets the fields to the values given and saves: `said` on success, `already` when the user
  // stands so already.
  // `already` names who made the change (another administrator or the user's other window).
  const saveFields = async (patch: PermissionFields, said: string, already: (user: User, by: string) => string) => {
    const shown = usersRef.current.find((u) => u.id === selected.current);
    if (!shown || busy.current) return;
    busy.current = true;
    let user = shown;
    permissions.open(permissionFields(shown));
    permissions.edit(patch);
    setSaving(true);
    try {
      const done = await permissions.submit({
        read: async () => {
          const fresh = (await readList()) ?? lastRead.current;
          setUsers(fresh);
          user = fresh.find((u) => u.id === shown.id) ?? shown;
          return permissionFields(user);
        },
        send: async (values, changed) => {
          await ServerApi.saveUserPermissions(user.id, permissionsWithChanges(user, values, changed));
          const fresh = await readList();
          if (fresh) setUsers(fresh);
          return { result: null };
        },
        unchanged: () => toast.warning(already(user, permissions.whoSaved(Object.keys(patch)[0]))),
        putBack: (theirs) => void saveFields(theirs as PermissionFields, "Permissions put back", () => `${user.name} already has those permissions.`),
      });
      if (done.kind === "sent") toast.success(said);
    } catch (err) {
      permissions.open(permissionFields(user));
      toastWriteError(err);
    } finally {
      busy.current = false;
      setSaving(false);
      setSending(null);
      takeNext.current();
    }
  };
  const takeNext = useRef(() => {});
  takeNext.current = () => {
    const [next, ...rest] = waitingRef.current;
    waitingRef.current = rest;
    setWaiting(rest);
    if (next) void change(next.tableId, next.what);
  };

  if (loadError !== null) {
    return (
      <div className="p-6">
        <ErrorDisplay title="Failed to load users" message={loadError} context="Command: get_users" onRetry={() => void load()} />
      </div>
    );
  }

  const selectedUser = shownUser;
  return (
    <div data-slot="user-management" className="flex flex-col gap-4 p-6">
      <h1 className="text-2xl font-semibold">Users</h1>
      <div className="grid grid-cols-12 gap-4" style={CARD_HEIGHT}>
        {loading ? (
          <>
            <Card data-slot="read-pending" className="col-span-12 md:col-span-4">
              <CardHeader>
                <CardTitle>Users</CardTitle>
              </CardHeader>
            </Card>
            <Card className="col-span-12 md:col-span-8" />
          </>
        ) : (
          <>
            <UserListCard
              users={users}
              selectedId={selectedId}
              onSelect={setSelectedId}
              onDelete={(id) => void remove(id)}
              onToggleForm={() => setFormOpen((v) => !v)}
              form={
                formOpen && (
                  <NewUserForm
                    draft={draft}
                    onDraft={setDraft}
                    saving={creating || unanswered !== null}
                    onSave={() => void create()}
                    onCancel={() => setFormOpen(false)}
                  />
                )
              }
            />
            <PermissionsCard
              user={selectedUser}
              saving={saving}
              busy={[...(sending ? [sending] : []), ...waiting.map((w) => permissionField(w.tableId, w.what))]}
              field={permissions.fieldProps}
              onChange={(t, c) => void change(t, c)}
            />
          </>
        )}
      </div>
    </div>
  );
}
