export * from "./attachment-refs";
export * from "./naming";
export * from "./paths";
export * from "./preview";
export * from "./meta-cache";
export { readRecordDate } from "./record-date";
