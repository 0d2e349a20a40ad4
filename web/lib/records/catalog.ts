// The one read-only catalogue of record kinds that the pages take their fixed facts from.
import {
  DOCUMENT_TYPES_BY_KIND,
  ENTITY_NAMES,
  FIELD_LABELS,
  KIND_TABLE_IDS,
  NAMING_FORMAT_FIELDS,
  PAYMENT_TYPES,
  PAYMENT_TYPES_BY_KIND,
  RECORD_KINDS,
  REQUIRABLE_FIELDS,
  TABLE_KIND,
} from "./kinds";
import { TABLE_CATALOGUE } from "./table-catalogue";
import { ACCEPTED_CHANGE_TYPES } from "./data-changed";

export const RecordKindCatalog = Object.freeze({
  RECORD_KINDS,
  TABLE_KIND,
  ENTITY_NAMES,
  KIND_TABLE_IDS,
  DOCUMENT_TYPES_BY_KIND,
  FIELD_LABELS,
  NAMING_FORMAT_FIELDS,
  PAYMENT_TYPES,
  PAYMENT_TYPES_BY_KIND,
  REQUIRABLE_FIELDS,
  TABLE_CATALOGUE,
  ACCEPTED_CHANGE_TYPES,
});

export * from "./kinds";
export * from "./table-catalogue";
export * from "./data-changed";
