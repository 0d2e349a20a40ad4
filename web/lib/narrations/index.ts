export * from "./values";
export * from "./templates";
export * from "./auto-fill";
export * from "./listed";
