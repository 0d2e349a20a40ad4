"use client";

import { Plus, Shield, Trash2 } from "lucide-react";
import type { ReactNode } from "react";

import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import type { Id, User } from "@/lib/server-api";
import { cn } from "@/lib/utils";

export const activeText = (u: User) => (u.isActive ? "Active" : "Inactive");

export function UserListCard({
  users,
  selectedId,
  onSelect,
  onDelete,
  onToggleForm,
  form,
}: {
  users: User[];
  selectedId: Id | null;
  onSelect: (id: Id) => void;
  onDelete: (id: Id) => void;
  onToggleForm: () => void;
  form: ReactNode;
}) {
  return (
    <Card data-slot="user-list" className="col-span-12 flex min-h-0 flex-col gap-3 md:col-span-4">
      <CardHeader className="flex flex-row items-center justify-between">
        <CardTitle>Users</CardTitle>
        <Button variant="ghost" size="icon" aria-label="Add user" onClick={onToggleForm}>
          <Plus />
        </Button>
      </CardHeader>
      <CardContent className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto">
        {form}
        {users.length === 0 ? (
          <div className="text-muted-foreground flex flex-col items-center gap-1 py-10 text-center text-sm">
            <Shield className="size-10 opacity-20" />
            <p>No users created yet</p>
            <p className="text-xs">Click the + button above to add one</p>
          </div>
        ) : (
          <ul className="flex flex-col gap-1">
            {users.map((u) => (
              <li key={String(u.id)}>
                <div
                  role="button"
                  tabIndex={0}
                  data-slot="user-row"
                  data-selected={u.id === selectedId || undefined}
                  onClick={() => onSelect(u.id)}
                  onKeyDown={(e) => e.key === "Enter" && onSelect(u.id)}
                  className={cn(
                    "hover:bg-muted flex cursor-pointer items-center gap-3 rounded-md p-2",
                    u.id === selectedId && "bg-muted ring-primary/40 ring-1",
                  )}
                >
                  <span
                    className={cn(
                      "flex size-8 shrink-0 items-center justify-center rounded-full",
                      u.role === "ADMIN" ? "bg-blue-100 text-blue-600 dark:bg-blue-500/20" : "bg-muted text-muted-foreground",
                    )}
                  >
                    <Shield className="size-4" />
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm font-medium">{u.name}</span>
                    <span className="text-muted-foreground block text-xs">
                      {u.role} • {activeText(u)}
                    </span>
                  </span>
                  <Button
                    variant="ghost"
                    size="icon"
                    aria-label={`Delete ${u.name}`}
                    className="text-destructive hover:text-destructive"
                    onClick={(e) => {
                      e.stopPropagation();
                      onDelete(u.id);
                    }}
                  >
                    <Trash2 />
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
