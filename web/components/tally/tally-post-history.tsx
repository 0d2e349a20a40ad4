"use client";
// What Tally said on the last attempt of each flag, and what was sent. Tally's XML is shown as
// text only, never as markup.
import { useEffect, useState } from "react";

import { Button } from "@/components/ui/button";
import type { TallyPostRecord } from "@/lib/server-api";
import { flagLabel } from "@/lib/tally";
import { copyToClipboard } from "@/lib/utils";

export function TallyPostHistory({ history, open }: { history: readonly TallyPostRecord[]; open: boolean }) {
  if (history.length === 0) return null;
  return (
    <details open={open} className="rounded-md border px-3 py-2 text-sm" data-testid="tally-post-history">
      <summary className="cursor-pointer font-medium">What Tally said · last attempt per flag</summary>
      <div className="mt-2 space-y-3">
        {history.map((record) => (
          <div key={`${record.id}-${record.flagKind}`} className="space-y-1 border-t pt-2 first:border-0 first:pt-0">
            <div className="flex flex-wrap items-baseline gap-x-2">
              <span className="font-medium capitalize">{flagLabel(String(record.flagKind))}</span>
              <span className="font-mono text-xs">{record.status}</span>
              {record.voucherNumber ? <span className="text-xs">No. {record.voucherNumber}</span> : null}
              {record.updatedAt ? <span className="text-muted-foreground text-xs">{record.updatedAt}</span> : null}
            </div>
            {record.error ? <p className="text-destructive text-xs">{record.error}</p> : null}
            {record.responseXml ? <XmlBlock label="Tally reply" xml={record.responseXml} /> : null}
            {record.requestXml ? (
              <details>
                <summary className="text-muted-foreground cursor-pointer text-xs">What VELK sent</summary>
                <pre className="bg-muted mt-1 max-h-40 overflow-auto rounded p-2 text-xs whitespace-pre-wrap">{record.requestXml}</pre>
              </details>
            ) : null}
          </div>
        ))}
      </div>
    </details>
  );
}

function XmlBlock({ label, xml }: { label: string; xml: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2_000);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <div>
      <div className="flex items-center justify-between">
        <span className="text-muted-foreground text-xs">{label}</span>
        <Button type="button" variant="ghost" size="sm" className="h-6 px-2 text-xs" onClick={async () => setCopied(await copyToClipboard(xml))}>
          {copied ? "Copied" : "Copy"}
        </Button>
      </div>
      <pre className="bg-muted max-h-40 overflow-auto rounded p-2 text-xs whitespace-pre-wrap">{xml}</pre>
    </div>
  );
}
