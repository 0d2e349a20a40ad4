// The audit trail: a record's history, the activity feed and undo and redo answers.
import type { Id } from './common';

export interface FieldChange {
  old: unknown;
  new: unknown;
}

// `diff` arrives as JSON text or an object; the layer hands it on parsed (null when unreadable).
export interface AuditLogEntry {
  id?: Id;
  entityType?: string;
  entityId?: Id;
  action?: string;
  diff?: Record<string, FieldChange> | unknown;
  batchId?: string | null;
  createdAt?: string;
  snapshot?: unknown;
  changedBy?: string | null;
  isUndone?: boolean;
  [field: string]: unknown;
}

export interface ActivityQuery {
  year?: number;
  limit?: number;
  offset?: number;
  entityType?: string;
  [key: string]: unknown;
}

export interface ActivityPage {
  logs: AuditLogEntry[];
  total?: number;
  [field: string]: unknown;
}

export interface UndoableActions {
  undoable: AuditLogEntry[];
  redoable: AuditLogEntry[];
  [field: string]: unknown;
}

export interface LastActionResult {
  entityType?: string;
  action?: string;
  batched?: boolean;
  undone?: number;
  [field: string]: unknown;
}

export interface UndoOutcome {
  success: boolean;
  message?: string;
  /** The write went out unanswered (its outcome is unknown) or was not sent (the same one is out). */
  open?: Error;
  [key: string]: unknown;
}
