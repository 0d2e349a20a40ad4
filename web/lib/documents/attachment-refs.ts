// Reading a record's `documents` list, ordering it for display, and what it still lacks.
import type { AttachmentRef, DocumentConfig } from "@/lib/server-api";
import { documentTypesOf } from "@/lib/records/kinds";

export type { AttachmentRef };

// Older records hold bare paths; those read as "GENERIC". Entries without a usable path are
// skipped, and a path listed twice is one document, so the first entry is kept.
export function toAttachmentRefs(documents: unknown): AttachmentRef[] {
  if (!Array.isArray(documents)) return [];
  const seen = new Set<string>();
  const refs: AttachmentRef[] = [];
  for (const entry of documents) {
    let ref: AttachmentRef | undefined;
    if (typeof entry === "string") ref = { path: entry, type: "GENERIC" };
    else if (entry && typeof entry === "object" && typeof (entry as AttachmentRef).path === "string") {
      const type = (entry as AttachmentRef).type;
      ref = { ...(entry as AttachmentRef), type: typeof type === "string" ? type : "GENERIC" };
    }
    if (!ref || ref.path === "" || seen.has(ref.path)) continue;
    seen.add(ref.path);
    refs.push(ref);
  }
  return refs;
}

// Ordered by the position of the type among the kind's document types; unlisted types come
// last, and equal ranks keep their stored order.
export function sortAttachmentRefs(refs: readonly AttachmentRef[], kind: string): AttachmentRef[] {
  const order = documentTypesOf(kind) ?? [];
  const rank = (type: string) => {
    const i = order.indexOf(type);
    return i === -1 ? order.length : i;
  };
  return refs
    .map((ref, index) => ({ ref, index, rank: rank(ref.type) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((e) => e.ref);
}

// Adds a reference at the end unless a document with its path is already there.
export function withAttachmentRef(documents: unknown, ref: AttachmentRef): AttachmentRef[] {
  const refs = toAttachmentRefs(documents);
  return refs.some((r) => r.path === ref.path) ? refs : [...refs, ref];
}

function requiredForPaymentType(config: DocumentConfig, paymentType: unknown): boolean {
  if (config.isRequired !== true) return false;
  const list = (config.requiredFor ?? "")
    .split(",")
    .map((p) => p.trim().toUpperCase())
    .filter((p) => p !== "");
  if (list.length === 0) return true;
  const type = typeof paymentType === "string" ? paymentType.trim().toUpperCase() : "";
  return type !== "" && list.includes(type);
}

// The required configurations, in the order given, whose document type no attachment has.
export function missingRequiredDocuments(
  configs: readonly DocumentConfig[],
  documents: unknown,
  paymentType: unknown,
): DocumentConfig[] {
  const attached = new Set(toAttachmentRefs(documents).map((r) => r.type));
  return configs.filter((c) => requiredForPaymentType(c, paymentType) && !attached.has(c.documentType));
}
