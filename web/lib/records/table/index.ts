export * from "./column-order";
export * from "./column-sizing";
export * from "./preferences";
export * from "./row-alerts";
export * from "./empty-mark";
export * from "./table-input";
export * from "./filtered-row-model";
export * from "./core-row-model";
