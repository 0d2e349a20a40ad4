export * from "./flags";
export * from "./block-reason";
export * from "./voucher-date";
export * from "./voucher";
export * from "./post-result";
export * from "./ledger-search";
export * from "./ledger-cache";
export * from "./use-tally-ledgers";
