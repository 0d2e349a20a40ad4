"use client";

import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { pinInput } from "@/lib/admin/permissions";
import type { UserRole } from "@/lib/server-api";

export interface NewUserDraft {
  name: string;
  pin: string;
  role: UserRole;
}

export function NewUserForm({
  draft,
  onDraft,
  onSave,
  onCancel,
  saving,
}: {
  draft: NewUserDraft;
  onDraft: (draft: NewUserDraft) => void;
  onSave: () => void;
  onCancel: () => void;
  saving: boolean;
}) {
  return (
    <div data-slot="new-user-form" className="bg-muted/40 flex flex-col gap-2 rounded-md border p-3">
      <Input placeholder="User Name" value={draft.name} onChange={(e) => onDraft({ ...draft, name: e.target.value })} />
      <Input
        type="password"
        inputMode="numeric"
        autoComplete="off"
        placeholder="4-Digit PIN"
        maxLength={4}
        value={draft.pin}
        onChange={(e) => onDraft({ ...draft, pin: pinInput(e.target.value) })}
      />
      <select
        aria-label="Role"
        className="border-input bg-background h-9 rounded-md border px-3 text-sm"
        value={draft.role}
        onChange={(e) => onDraft({ ...draft, role: e.target.value === "ADMIN" ? "ADMIN" : "USER" })}
      >
        <option value="USER">User</option>
        <option value="ADMIN">Admin</option>
      </select>
      <div className="flex gap-2">
        <Button size="sm" className="flex-1" onClick={onSave} disabled={saving}>
          Save
        </Button>
        <Button size="sm" variant="outline" className="flex-1" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </div>
  );
}
