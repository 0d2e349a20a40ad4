"use client";

import { Keyboard, RotateCcw, TriangleExclamationPoint } from "lucide-react";
import { useEffect, useLayoutEffect, useState } from "react";
import { toast } from "sonner";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { EVENTS } from "@/lib/constants";
import { getCurrentUser } from "@/lib/server-api";
import { findAction, SHORTCUT_GROUPS, type ShortcutAction } from "@/lib/shortcuts/catalog";
import { comboFromEvent, formatCombo, isModifierCode, isReservedUndoRedo, parseCombo } from "@/lib/shortcuts/combo";
import {
  findConflict,
  resetAllBindings,
  resetBinding,
  setBinding,
  useShortcutBindings,
  useShortcutState,
  visibleActions,
} from "@/lib/shortcuts/store";
import { cn } from "@/lib/utils";

export const REFUSALS = {
  bare: "Add a modifier (Alt, Ctrl or Shift) — bare keys can't be shortcuts",
  inUse: "That combination is already used — pick another",
  reserved: "That combination is reserved for undo / redo",
} as const;

// Why a recorded combination is refused, or null when it may be stored.
export function refusalFor(combo: string, actionId: string): string | null {
  const { modifiers, code } = parseCombo(combo);
  if (modifiers.length === 0) return REFUSALS.bare;
  if (findConflict(combo, actionId)) return REFUSALS.inUse;
  if (isReservedUndoRedo(modifiers, code)) return REFUSALS.reserved;
  return null;
}

function ShortcutRow({
  action,
  binding,
  recording,
  onRecord,
  onStop,
}: {
  action: ShortcutAction;
  binding: string;
  recording: boolean;
  onRecord: () => void;
  onStop: () => void;
}) {
  const conflictId = findConflict(binding, action.id);
  const conflict = conflictId ? findAction(conflictId) : undefined;
  return (
    <div data-slot="shortcut-row" data-action={action.id} className="flex items-center gap-2 py-1.5">
      <span className="flex-1 text-sm">{action.label}</span>
      {conflict && (
        <Tooltip>
          <TooltipTrigger asChild>
            <span data-slot="shortcut-conflict" className="text-destructive flex items-center gap-1 text-xs">
              <TriangleExclamationPoint className="size-3.5" />
              in use
            </span>
          </TooltipTrigger>
          <TooltipContent>{`Also used by "${conflict.label}"`}</TooltipContent>
        </Tooltip>
      )}
      <Button
        variant="outline"
        size="sm"
        data-slot="shortcut-binding"
        data-recording={recording}
        onClick={onRecord}
        onBlur={onStop}
        className={cn(
          "min-w-[110px] font-mono",
          recording && "bg-accent ring-ring/50 ring-[3px]",
          conflict && "border-destructive",
        )}
      >
        {recording ? "Press keys…" : binding ? formatCombo(binding) : "Unassigned"}
      </Button>
      {binding !== action.defaultBinding ? (
        <Tooltip>
          <TooltipTrigger asChild>
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label="Reset to default"
              onClick={() => void resetBinding(action.id)}
            >
              <RotateCcw />
            </Button>
          </TooltipTrigger>
          <TooltipContent>Reset to default</TooltipContent>
        </Tooltip>
      ) : (
        <span className="size-8" aria-hidden />
      )}
    </div>
  );
}

export function KeyboardShortcutsDialog() {
  const [open, setOpen] = useState(false);
  const [isAdmin, setIsAdmin] = useState(false);
  const [recording, setRecording] = useState<string | null>(null);
  const bindings = useShortcutBindings();
  const { clashes } = useShortcutState();

  useEffect(() => {
    let active = true;
    getCurrentUser()
      .then((u) => active && setIsAdmin(u?.role === "ADMIN"))
      .catch(() => active && setIsAdmin(false));
    return () => {
      active = false;
    };
  }, []);

  // Listening from the moment the dialog is drawn, as the shortcut that opens it does.
  useLayoutEffect(() => {
    const onOpen = () => setOpen(true);
    window.addEventListener(EVENTS.VELK_SHORTCUTS_DIALOG, onOpen);
    return () => window.removeEventListener(EVENTS.VELK_SHORTCUTS_DIALOG, onOpen);
  }, []);

  // While recording, every key press is ours before any other handler sees it.
  useLayoutEffect(() => {
    if (!recording) return;
    const onKey = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.code === "Escape") {
        setRecording(null);
        return;
      }
      if (isModifierCode(e.code)) return;
      const combo = comboFromEvent(e);
      if (!combo) return;
      const refusal = refusalFor(combo, recording);
      if (refusal) {
        toast.error(refusal);
        return;
      }
      setRecording(null);
      void setBinding(recording, combo);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [recording]);

  const actions = visibleActions(isAdmin);

  const resetAll = async () => {
    if (await resetAllBindings()) toast.success("Shortcuts reset to defaults");
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setRecording(null);
      }}
    >
      <DialogContent data-slot="keyboard-shortcuts-dialog" className="sm:max-w-xl">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Keyboard className="size-5" />
            Keyboard Shortcuts
          </DialogTitle>
          <DialogDescription>
            Click a shortcut and press new keys to change it. Changes save immediately for your account.
          </DialogDescription>
        </DialogHeader>
        <ChangedByAnother
          clashes={clashes.map((c) => ({ field: c.actionId, label: findAction(c.actionId)?.label ?? c.actionId, theirs: formatCombo(c.theirs) }))}
          heading="Changed in another window of yours while you were editing"
          by="it"
          replaces="Recording the keys again"
        />
        <div className="-mx-2 max-h-[calc(60vh/var(--app-zoom,1))] overflow-y-auto px-2">
          {SHORTCUT_GROUPS.map((group) => {
            const rows = actions.filter((a) => a.group === group);
            if (rows.length === 0) return null;
            return (
              <section key={group} data-slot="shortcut-group" data-group={group} className="py-2">
                <h3 className="text-muted-foreground text-xs font-semibold [font-variant-caps:all-small-caps] tracking-wide">
                  {group}
                </h3>
                {rows.map((action) => (
                  <ShortcutRow
                    key={action.id}
                    action={action}
                    binding={bindings[action.id] ?? ""}
                    recording={recording === action.id}
                    onRecord={() => setRecording(action.id)}
                    onStop={() => setRecording((r) => (r === action.id ? null : r))}
                  />
                ))}
              </section>
            );
          })}
        </div>
        <DialogFooter className="items-center sm:justify-between">
          <p className="text-muted-foreground text-xs">Ctrl+Tab works in the desktop app; the browser reserves it.</p>
          <Button variant="ghost" size="sm" onClick={resetAll}>
            <RotateCcw />
            Reset all
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
