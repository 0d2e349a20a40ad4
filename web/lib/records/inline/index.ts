export * from "./checks";
export * from "./date-mask";
export * from "./field-memory";
export * from "./focus-rules";
export * from "./values";
export * from "./sales-cash";
