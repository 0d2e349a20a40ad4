// Which cells are outlined as "Field is empty".

const NEVER_MARKED = new Set(["actions", "expand", "narration", "select", "ref"]);

export interface DocumentConfigLike {
  documentType?: string | null;
  requiredFor?: string | null;
}

const isEmpty = (value: unknown) =>
  value === null || value === undefined || value === "" || (Array.isArray(value) && value.length === 0);

/** Whether an ordinary cell is marked: empty, and not one of the columns that are never marked. */
export function isEmptyFieldMarked(columnId: string, type: string, value: unknown): boolean {
  if (NEVER_MARKED.has(columnId) || type === "checkbox") return false;
  if (type === "select" && columnId === "paymentType") return false;
  return isEmpty(value);
}

/** Document configurations that apply to a record of the given payment type. */
export function applicableConfigs(configs: readonly DocumentConfigLike[], paymentType: unknown): DocumentConfigLike[] {
  const type = typeof paymentType === "string" ? paymentType.trim().toUpperCase() : "";
  return configs.filter((c) => {
    if (!c.requiredFor || type === "") return true;
    return c.requiredFor.split(",").map((s) => s.trim().toUpperCase()).includes(type);
  });
}

/**
 * Whether the documents cell is marked: with a configuration, fewer distinct types than the
 * configured ones that apply; without one, no documents at all.
 */
export function isDocsCellMarked(documents: unknown, paymentType: unknown, configs?: readonly DocumentConfigLike[] | null): boolean {
  const list = Array.isArray(documents) ? documents : [];
  if (!configs || configs.length === 0) return list.length === 0;
  const types = new Set<string>();
  for (const d of list) {
    if (d && typeof d === "object") {
      const t = (d as { type?: unknown; documentType?: unknown }).type ?? (d as { documentType?: unknown }).documentType;
      if (typeof t === "string" && t !== "") types.add(t);
    }
  }
  return types.size < applicableConfigs(configs, paymentType).length;
}
