// Page, table and field-memory settings, application settings and the required-field rules.
import { AppLogger } from '../logger';
import { send } from './send';
import type { Id } from './types/common';
import type { AppSetting, FieldMemory, FieldMemoryEntry, FieldMemoryRequest, PageConfig, RequiredFields, TableLayout, TablePreferences } from './types/settings';

export const getPageConfig = (tableId: string): Promise<PageConfig | null> => send('get_page_config', { tableId });
export const savePageConfig = (tableId: string, request: PageConfig): Promise<unknown> => send('save_page_config', { tableId, request });
export const getTablePreferences = (tableId: string): Promise<TablePreferences | null> => send('get_table_preferences', { tableId });
export const saveTablePreferences = (tableId: string, settings: TableLayout, columnTypes?: Record<string, unknown>): Promise<unknown> =>
  send('save_table_preferences', { tableId, request: { settings, columnTypes } });
export const recordFieldMemory = (request: FieldMemoryRequest): Promise<FieldMemoryEntry> => send('record_field_memory', { request });

const given = (v: unknown) => v !== undefined && v !== null && v !== '';

// The link is sent only when both halves say something.
export const getFieldMemory = (tableId: string, columnId: string, linkedColumnId?: string | null, linkedValue?: string | null): Promise<FieldMemoryEntry[]> =>
  send('get_field_memory', {
    tableId,
    columnId,
    ...(given(linkedColumnId) ? { linkedColumnId: linkedColumnId as string } : {}),
    ...(given(linkedValue) ? { linkedValue: linkedValue as string } : {}),
  });
export const getFieldMemories = (): Promise<FieldMemory[]> => send('get_all_field_memories', {});
export const updateFieldMemory = (id: Id, value: string): Promise<FieldMemory> => send('update_field_memory', { id, request: { value } });
export const deleteFieldMemory = (id: Id): Promise<unknown> => send('delete_field_memory', { id });

export const getAppSetting = (key: string): Promise<AppSetting | null> => send('get_app_setting', { key });
export const saveAppSetting = (key: string, value: string): Promise<unknown> => send('save_app_setting', { key, request: { value } });

// One JSON setting per record kind; never fails, an unreadable setting counts as none.
export async function getRequiredFields(recordKind: string): Promise<RequiredFields> {
  try {
    const answer = await send('get_app_setting', { key: `requiredFields:${recordKind}` });
    const value = answer?.value;
    if (typeof value === 'string' && value !== '') return JSON.parse(value);
    return {};
  } catch (err) {
    AppLogger.error('Failed to load required fields config:', err);
    return {};
  }
}

export async function saveRequiredFields(recordKind: string, value: unknown): Promise<void> {
  await send('save_app_setting', {
    key: `requiredFields:${recordKind}`,
    request: { value: JSON.stringify(value) },
  });
}
