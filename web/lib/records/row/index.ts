export * from "./changes";
export * from "./save-queue";
export * from "./normalise";
