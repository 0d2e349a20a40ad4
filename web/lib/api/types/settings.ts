// Page, table and application settings, and the values the entry fields learn.
import type { Id } from './common';

export interface PageConfig {
  allowSavingWithoutDocs?: boolean;
  // Anything but an explicit false counts as true.
  slNoConfig?: { restartEveryYear?: boolean | null } | null;
}

export interface TableLayout {
  columnOrder?: string[];
  // Column id → width in CSS pixels.
  columnSizing?: Record<string, number>;
  [field: string]: unknown;
}

export interface TablePreferences {
  settings?: TableLayout | null;
  columnTypes?: Record<string, unknown> | null;
}

// The setting's value is text; the answer is absent when nothing is stored.
export interface AppSetting {
  key?: string;
  value?: string | null;
}

// Field key → payment types for which the field is required.
export type RequiredFields = Record<string, string[]>;

export interface FieldMemoryEntry {
  id: Id;
  value: string;
  useCount?: number;
}

export interface FieldMemory extends FieldMemoryEntry {
  tableId?: string;
  columnId?: string;
  linkedColumnId?: string | null;
  linkedValue?: string | null;
  isActive?: boolean;
}

export interface FieldMemoryRequest {
  tableId: string;
  columnId: string;
  value: string;
  linkedColumnId?: string | null;
  linkedValue?: string | null;
}
