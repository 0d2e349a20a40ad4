// The page settings dialog's choices as plain data: what a read brings in, what the user
// changes, and the writes a save sends. A read that answers after the user changed a part
// leaves that part as the user left it; a document type the server holds stays chosen, since
// no command removes a stored configuration.
import type { DocumentConfig, DocumentConfigRequest, PageConfig, RecordKind, RequiredFields } from "@/lib/server-api";
import { cleanRequiredFields } from "./inline/checks";

export interface PageSettingsState {
  /** Chosen document types, in order. */
  documentTypes: string[];
  /** Types the server holds a configuration for: shown chosen and not to be unticked. */
  storedTypes: string[];
  namingFormats: Record<string, string>;
  allMandatory: boolean;
  allowSavingWithoutDocs: boolean;
  restartEveryYear: boolean;
  requiredFields: RequiredFields;
  /** Fields with a row of payment types, in the order they were enabled. */
  enabledFields: string[];
}

export type SettingsPart = "documentTypes" | "allMandatory" | "allowSavingWithoutDocs" | "restartEveryYear" | "requiredFields";

/** What the user changed since the dialog opened: parts, and the types whose format was typed. */
export interface SettingsEdits {
  parts: ReadonlySet<SettingsPart>;
  formats: ReadonlySet<string>;
}

export const NO_EDITS: SettingsEdits = { parts: new Set(), formats: new Set() };

export function editedPart(edits: SettingsEdits, part: SettingsPart): SettingsEdits {
  return edits.parts.has(part) ? edits : { ...edits, parts: new Set([...edits.parts, part]) };
}

export function editedFormat(edits: SettingsEdits, type: string): SettingsEdits {
  return edits.formats.has(type) ? edits : { ...edits, formats: new Set([...edits.formats, type]) };
}

// Both page flags start on, as on the dialog's first use.
export function initialPageSettings(): PageSettingsState {
  return {
    documentTypes: [],
    storedTypes: [],
    namingFormats: {},
    allMandatory: false,
    allowSavingWithoutDocs: true,
    restartEveryYear: true,
    requiredFields: {},
    enabledFields: [],
  };
}

/** A read's answers; a part left undefined was not read (failed or skipped). */
export interface LoadedPageSettings {
  configs?: readonly DocumentConfig[];
  pageConfig?: PageConfig | null;
  requiredFields?: RequiredFields;
}

export function applyLoadedSettings(state: PageSettingsState, edits: SettingsEdits, loaded: LoadedPageSettings): PageSettingsState {
  const next: PageSettingsState = { ...state };
  if (loaded.configs !== undefined) {
    const configs = loaded.configs.filter((c) => c && typeof c.documentType === "string");
    const stored = [...new Set(configs.map((c) => c.documentType))];
    next.storedTypes = stored;
    next.documentTypes = edits.parts.has("documentTypes")
      ? [...stored, ...state.documentTypes.filter((t) => !stored.includes(t))]
      : stored;
    const formats = { ...state.namingFormats };
    for (const c of configs) if (!edits.formats.has(c.documentType)) formats[c.documentType] = c.namingFormat ?? "";
    next.namingFormats = formats;
    if (!edits.parts.has("allMandatory")) next.allMandatory = configs[0]?.isRequired === true;
  }
  if (loaded.requiredFields !== undefined && !edits.parts.has("requiredFields")) {
    const map = cleanRequiredFields(loaded.requiredFields);
    next.requiredFields = map;
    next.enabledFields = Object.keys(map).filter((f) => map[f].length > 0);
  }
  if (loaded.pageConfig) {
    if (!edits.parts.has("allowSavingWithoutDocs")) next.allowSavingWithoutDocs = loaded.pageConfig.allowSavingWithoutDocs === true;
    if (!edits.parts.has("restartEveryYear")) next.restartEveryYear = loaded.pageConfig.slNoConfig?.restartEveryYear !== false;
  }
  return next;
}

export function isStoredType(state: PageSettingsState, type: string): boolean {
  return state.storedTypes.includes(type);
}

// Ticking adds at the end; unticking a stored type changes nothing.
export function toggleDocumentType(state: PageSettingsState, type: string, on: boolean): PageSettingsState {
  const has = state.documentTypes.includes(type);
  if (on === has) return state;
  if (!on && isStoredType(state, type)) return state;
  return { ...state, documentTypes: on ? [...state.documentTypes, type] : state.documentTypes.filter((t) => t !== type) };
}

// Disabling a field empties its list but keeps it in the map, so the save stores it empty.
export function toggleRequiredField(state: PageSettingsState, field: string, on: boolean): PageSettingsState {
  const enabled = state.enabledFields.includes(field);
  if (on === enabled) return state;
  if (on) return { ...state, enabledFields: [...state.enabledFields, field] };
  const requiredFields = { ...state.requiredFields };
  if (requiredFields[field]?.length) requiredFields[field] = [];
  return { ...state, enabledFields: state.enabledFields.filter((f) => f !== field), requiredFields };
}

export function toggleFieldPaymentType(state: PageSettingsState, field: string, paymentType: string, on: boolean): PageSettingsState {
  const list = state.requiredFields[field] ?? [];
  if (on === list.includes(paymentType)) return state;
  const next = on ? [...list, paymentType] : list.filter((t) => t !== paymentType);
  return { ...state, requiredFields: { ...state.requiredFields, [field]: next } };
}

// `{key}` goes in at the remembered caret (clamped to the text), which then moves behind it.
export function insertPlaceholder(format: string, caret: number, key: string): { format: string; caret: number } {
  const at = Math.max(0, Math.min(Number.isFinite(caret) ? caret : 0, format.length));
  const token = `{${key}}`;
  return { format: format.slice(0, at) + token + format.slice(at), caret: at + token.length };
}

export type PageSettingsWrite =
  | { write: "documentConfig"; kind: RecordKind; documentType: string; request: DocumentConfigRequest }
  | { write: "requiredFields"; kind: RecordKind; map: RequiredFields }
  | { write: "pageConfig"; tableId: string; request: PageConfig };

export function pageSettingsWrites(state: PageSettingsState, kind: RecordKind, tableId: string | undefined): PageSettingsWrite[] {
  const writes: PageSettingsWrite[] = state.documentTypes.map((documentType) => ({
    write: "documentConfig",
    kind,
    documentType,
    request: { namingFormat: state.namingFormats[documentType] ?? "", isRequired: state.allMandatory, requiredFor: null },
  }));
  writes.push({ write: "requiredFields", kind, map: { ...state.requiredFields } });
  if (tableId) {
    writes.push({
      write: "pageConfig",
      tableId,
      request: { allowSavingWithoutDocs: state.allowSavingWithoutDocs, slNoConfig: { restartEveryYear: state.restartEveryYear } },
    });
  }
  return writes;
}

// ---- one administrator's changes over another's ----------------------------------------------

const REQUIRED = "required:";

/** The choices as flat fields, so that one administrator's changes can be told from another's. */
export function settingsFields(state: PageSettingsState): Record<string, unknown> {
  const fields: Record<string, unknown> = {
    allMandatory: state.allMandatory,
    allowSavingWithoutDocs: state.allowSavingWithoutDocs,
    restartEveryYear: state.restartEveryYear,
  };
  for (const t of state.documentTypes) fields[`type:${t}`] = true;
  for (const [t, format] of Object.entries(state.namingFormats)) fields[`format:${t}`] = format;
  for (const [field, list] of Object.entries(state.requiredFields)) fields[`${REQUIRED}${field}`] = list;
  return fields;
}

function requiredFieldsOf(fields: Readonly<Record<string, unknown>>): RequiredFields {
  const map: RequiredFields = {};
  for (const [k, v] of Object.entries(fields)) if (k.startsWith(REQUIRED) && Array.isArray(v)) map[k.slice(REQUIRED.length)] = v;
  return map;
}

/**
 * The rules of `fields` (merged field by field) in place of the state's, whose part as a whole
 * may have kept the user's map; a field that now has payment types is enabled.
 */
export function withRequiredFields(state: PageSettingsState, fields: Readonly<Record<string, unknown>>): PageSettingsState {
  const requiredFields = requiredFieldsOf(fields);
  const added = Object.keys(requiredFields).filter((f) => requiredFields[f].length > 0 && !state.enabledFields.includes(f));
  return { ...state, requiredFields, enabledFields: [...state.enabledFields, ...added] };
}

/** A flat field's name for the user. */
export function settingsFieldLabel(field: string, fieldLabel: (key: string) => string): string {
  const [head, rest] = [field.slice(0, field.indexOf(":")), field.slice(field.indexOf(":") + 1)];
  if (head === "format") return `Naming format of ${rest.replace(/_/g, " ")}`;
  if (head === "type") return `Document type ${rest.replace(/_/g, " ")}`;
  if (head === "required") return `Payment types requiring ${fieldLabel(rest)}`;
  return (
    {
      allMandatory: "All selected documents are mandatory",
      allowSavingWithoutDocs: "Allow saving without uploading all required documents",
      restartEveryYear: "Restart Serial Number Every Year",
    }[field] ?? field
  );
}

/**
 * The writes of a save that carry this administrator's changes (`edited`), filled from `merged`:
 * the stored settings read just before the save with those changes over them. A record none of
 * whose fields were changed here is not written, so another administrator's save of it stays.
 */
export function editedWrites(
  state: PageSettingsState,
  merged: Readonly<Record<string, unknown>>,
  edited: ReadonlySet<string>,
  kind: RecordKind,
  tableId: string | undefined,
): PageSettingsWrite[] {
  const out: PageSettingsWrite[] = [];
  for (const w of pageSettingsWrites(state, kind, tableId)) {
    if (w.write === "documentConfig") {
      const t = w.documentType;
      if (!edited.has(`type:${t}`) && !edited.has(`format:${t}`) && !edited.has("allMandatory")) continue;
      const format = merged[`format:${t}`];
      out.push({ ...w, request: { namingFormat: typeof format === "string" ? format : "", isRequired: merged.allMandatory === true, requiredFor: null } });
    } else if (w.write === "requiredFields") {
      if (![...edited].some((k) => k.startsWith(REQUIRED))) continue;
      out.push({ ...w, map: requiredFieldsOf(merged) });
    } else {
      if (!edited.has("allowSavingWithoutDocs") && !edited.has("restartEveryYear")) continue;
      out.push({ ...w, request: { allowSavingWithoutDocs: merged.allowSavingWithoutDocs === true, slNoConfig: { restartEveryYear: merged.restartEveryYear !== false } } });
    }
  }
  return out;
}
