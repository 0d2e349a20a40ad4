export * from "./column-types";
export * from "./search-text";
export * from "./global-filter";
export * from "./record-search";
export * from "./find-matches";
export * from "./column-filter";
export * from "./pagination";
export * from "./search-box";
