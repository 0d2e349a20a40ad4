export * from "./changes";
export * from "./save-queue";
export * from "./normalise";
export * from "./stored-create";
export * from "./days";
export * from "./row-machine";
export * from "./last-typed";
