// How the page's rows and imports follow the server's pushes. Pure: the page applies the result
// as a low-priority update. Lines are idempotent: an id already held is never added twice.
import type { ReconciliationLink, ReconciliationRow, StatementImport, StatementLine } from "./types";

export interface RecoState {
  rows: ReconciliationRow[];
  imports: StatementImport[];
}

/** What the page must do besides the new state: fetch the imports or the preview again. */
export interface RecoChange {
  state: RecoState;
  refetchImports: boolean;
  refetchPreview: boolean;
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isLine = (v: unknown): v is StatementLine => isObj(v) && (typeof v.id === "string" || typeof v.id === "number");

function appendLines(rows: ReconciliationRow[], lines: unknown[]): ReconciliationRow[] {
  const held = new Set(rows.map((r) => String(r.statement.id)));
  const added: ReconciliationRow[] = [];
  for (const l of lines) {
    if (!isLine(l) || held.has(String(l.id))) continue;
    held.add(String(l.id));
    added.push({ statement: { ...l, id: String(l.id) }, link: null });
  }
  return added.length ? [...rows, ...added] : rows;
}

export function applyDataChanged(state: RecoState, detail: unknown): RecoChange | null {
  if (!isObj(detail)) return null;
  const { type, action } = detail;
  const same = (s: RecoState, imports = false, preview = false): RecoChange => ({ state: s, refetchImports: imports, refetchPreview: preview });
  if (type === "BankStatement") {
    switch (action) {
      case "import": {
        const rows = appendLines(state.rows, Array.isArray(detail.data) ? detail.data : []);
        const imp = detail.statementImport;
        if (isObj(imp) && typeof imp.id === "string") {
          const i = state.imports.findIndex((x) => x.id === imp.id);
          const imports = i >= 0 ? state.imports.map((x, j) => (j === i ? (imp as unknown as StatementImport) : x)) : [...state.imports, imp as unknown as StatementImport];
          return same({ rows, imports }, false, true);
        }
        return same({ ...state, rows }, true, true);
      }
      case "create":
        return same({ ...state, rows: appendLines(state.rows, [detail.data]) }, true, true);
      case "delete": {
        const id = String(detail.id);
        return same({ ...state, rows: state.rows.filter((r) => String(r.statement.id) !== id) });
      }
      case "importDeleted": {
        const batch = detail.importBatchId;
        const ids = Array.isArray(detail.deletedIds) && detail.deletedIds.length > 0 ? new Set(detail.deletedIds.map(String)) : null;
        const rows = state.rows.filter((r) => (ids ? !ids.has(String(r.statement.id)) : r.statement.importBatchId !== batch));
        return same({ rows, imports: state.imports.filter((i) => i.id !== batch) });
      }
      default:
        return null;
    }
  }
  if (type === "ReconciliationLink") {
    if (action === "create" && isObj(detail.data) && detail.data.statementId !== undefined) {
      const link = detail.data as unknown as ReconciliationLink;
      const id = String(link.statementId);
      return same({ ...state, rows: state.rows.map((r) => (String(r.statement.id) === id ? { ...r, link } : r)) });
    }
    if (action === "delete" && detail.statementId !== undefined) {
      const id = String(detail.statementId);
      return same({ ...state, rows: state.rows.map((r) => (String(r.statement.id) === id && r.link ? { ...r, link: null } : r)) });
    }
  }
  return null;
}
