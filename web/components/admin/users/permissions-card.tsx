"use client";

import { Loader2, Settings2, Shield } from "lucide-react";

import type { FieldProps } from "@/components/admin/use-edited-form";
import { activeText } from "@/components/admin/users/user-list-card";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { canDelete, permissionField, visibleColumns, type PermissionChange } from "@/lib/admin/permissions";
import type { User } from "@/lib/server-api";
import { TABLE_CATALOGUE } from "@/lib/records/table-catalogue";
import { cn } from "@/lib/utils";

export function PermissionsCard({
  user,
  saving,
  busy = [],
  field,
  onChange,
}: {
  user: User | null;
  saving: boolean;
  /** The fields whose change is being saved or waits for the one being saved. */
  busy?: readonly string[];
  field: (name: string) => FieldProps;
  onChange: (tableId: string, change: PermissionChange) => void;
}) {
  if (!user) {
    return (
      <Card data-slot="permissions" className="col-span-12 md:col-span-8">
        <CardContent className="text-muted-foreground flex h-full flex-col items-center justify-center gap-2 text-sm">
          <Shield className="size-12 opacity-20" />
          Select a user to manage their column permissions
        </CardContent>
      </Card>
    );
  }
  const tables = Object.entries(TABLE_CATALOGUE);
  return (
    <Card data-slot="permissions" data-writing-form="userPermissions" className="col-span-12 flex min-h-0 flex-col md:col-span-8">
      <CardHeader className="flex flex-row items-start justify-between">
        <div>
          <CardTitle>{user.name}</CardTitle>
          <CardDescription>
            {user.role} • {activeText(user)}
          </CardDescription>
        </div>
        <Button variant="outline" size="sm" tabIndex={-1}>
          <Shield />
          {user.role}
        </Button>
      </CardHeader>
      <CardContent className="min-h-0 flex-1 overflow-y-auto">
        <Tabs defaultValue={tables[0][0]}>
          <TabsList>
            {tables.map(([id, t]) => (
              <TabsTrigger key={id} value={id}>
                {t.name}
              </TabsTrigger>
            ))}
          </TabsList>
          {tables.map(([tableId, table]) => {
            const shown = visibleColumns(user, tableId);
            const mayDelete = canDelete(user, tableId);
            // As a tile: a press while another change is out is taken when it ends, and says so.
            const deleteWaits = busy.includes(permissionField(tableId, { toggleDelete: true }));
            return (
              <TabsContent key={tableId} value={tableId} className="flex flex-col gap-4 pt-2">
                <div className="flex flex-wrap items-center justify-between gap-2">
                  <span className="text-muted-foreground flex items-center gap-2 text-sm">
                    <Settings2 className="size-4" />
                    Select which columns are visible to this user
                  </span>
                  <div className="flex items-center gap-3">
                    <Button
                      size="sm"
                      variant={mayDelete ? "default" : "outline"}
                      aria-pressed={mayDelete}
                      aria-busy={deleteWaits}
                      data-state={deleteWaits ? "saving" : undefined}
                      title={deleteWaits ? "Saving…" : saving ? "Taken once the change being saved is stored" : undefined}
                      className={cn(saving && !deleteWaits && "opacity-70")}
                      {...field(permissionField(tableId, { toggleDelete: true }))}
                      onClick={() => onChange(tableId, { toggleDelete: true })}
                    >
                      {deleteWaits && <Loader2 className="animate-spin" aria-label="Saving" />}
                      Can Delete
                    </Button>
                    <span data-slot="visible-count" className="text-muted-foreground text-sm">
                      {shown.filter((c) => table.columns.some((k) => k.id === c)).length} of {table.columns.length} columns
                      visible
                    </span>
                  </div>
                </div>
                <div className="grid grid-cols-2 gap-2 lg:grid-cols-3" aria-busy={saving}>
                  {table.columns.map((col) => {
                    const ticked = shown.includes(col.id);
                    const toggle = () => onChange(tableId, { column: col.id });
                    // A tile whose change is out, or waits for the one out, says so; a click on
                    // another while a change is out is taken when it ends.
                    const waits = busy.includes(permissionField(tableId, { column: col.id }));
                    return (
                      <div
                        key={col.id}
                        data-slot="column-tile"
                        data-column={col.id}
                        data-ticked={ticked}
                        data-state={waits ? "saving" : undefined}
                        aria-busy={waits}
                        title={waits ? "Saving…" : saving ? "Taken once the change being saved is stored" : undefined}
                        onClick={toggle}
                        className={cn(
                          "flex cursor-pointer items-center gap-2 rounded-md border p-2 text-sm",
                          ticked && "border-primary/40 bg-primary/5",
                          saving && !waits && "opacity-70",
                        )}
                      >
                        <Checkbox
                          {...field(permissionField(tableId, { column: col.id }))}
                          checked={ticked}
                          aria-label={col.label}
                          onClick={(e) => {
                            e.stopPropagation();
                            toggle();
                          }}
                        />
                        <span>{col.label}</span>
                        {waits && <Loader2 className="ml-auto size-3.5 animate-spin" aria-label="Saving" />}
                      </div>
                    );
                  })}
                </div>
              </TabsContent>
            );
          })}
        </Tabs>
      </CardContent>
    </Card>
  );
}
