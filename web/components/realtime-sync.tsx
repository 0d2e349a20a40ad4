"use client";
// LOCAL STUB (untracked) until the page-connection engineer's RealTimeSync lands.
export function RealTimeSync() {
  return null;
}
