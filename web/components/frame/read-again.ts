// Kept in the library, which the pages and its own stores share.
export * from "@/lib/writes/read-again";
