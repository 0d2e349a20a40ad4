"use client";

// The pill in the bottom-right corner: offers, follows and installs an update.
import { AlertTriangle, Check, Download, X } from "lucide-react";
import { useState } from "react";

import { formatBytes } from "@/lib/format";
import { cn } from "@/lib/utils";

import { MacDiskImageDialog } from "./mac-disk-image-dialog";
import { useAppUpdate } from "./update-provider";

const RING = 2 * Math.PI * 22;

function ProgressBadge({ status, progress }: { status: string; progress: number }) {
  const ring = status === "downloading" || status === "ready";
  const Icon = status === "error" ? AlertTriangle : status === "ready" ? Check : Download;
  return (
    <span className="relative flex size-10 shrink-0 items-center justify-center rounded-full bg-white/15">
      {ring && (
        <svg viewBox="0 0 48 48" className="absolute inset-0 size-10 -rotate-90" aria-hidden>
          <circle cx="24" cy="24" r="22" fill="none" stroke="currentColor" strokeOpacity={0.2} strokeWidth={3} />
          <circle
            data-slot="update-ring"
            cx="24"
            cy="24"
            r="22"
            fill="none"
            stroke="currentColor"
            strokeWidth={3}
            strokeLinecap="round"
            strokeDasharray={RING}
            strokeDashoffset={status === "ready" ? 0 : RING * (1 - progress)}
          />
        </svg>
      )}
      <Icon className="size-4" aria-hidden />
    </span>
  );
}

export function UpdateBanner() {
  const u = useAppUpdate();
  const [dmgOpen, setDmgOpen] = useState(false);
  if (u.status === "idle" || !u.update) return null;

  const version = u.update.version;
  const size = formatBytes(u.update.file.size);
  const percent = Math.round(u.progress * 100);
  const rows = {
    available: ["Update", `v${version} · ${size}`, `VELK v${version} available — activate to download`],
    downloading: ["Downloading", `${percent}% of ${size}`, `Downloading VELK v${version}, ${percent}%`],
    ready: ["Install", `v${version} ready`, `VELK v${version} ready to install`],
    error: ["Retry", u.error ?? "Download failed", `Update download failed: ${u.error ?? "unknown error"}`],
  } as const;
  const [label, detail, name] = rows[u.status];
  const tooltip = u.status === "downloading" ? `Downloading v${version}… ${percent}%` : `${label} VELK v${version}`;
  const onMain = () => {
    if (u.status === "available") u.download();
    else if (u.status === "ready") {
      void u.installNow();
      if (u.isMacDmg) setDmgOpen(true);
    } else if (u.status === "error") u.retry();
  };

  return (
    <div
      role="status"
      aria-live="polite"
      aria-label={name}
      data-slot="update-banner"
      data-status={u.status}
      className={cn(
        "fixed right-4 bottom-4 z-40 flex max-w-sm items-center gap-1 rounded-full p-1 pr-2 shadow-lg",
        (u.status === "available" || u.status === "ready") && "bg-gradient-to-r from-emerald-600 to-green-500 text-white",
        u.status === "downloading" && "bg-card text-card-foreground border",
        u.status === "error" && "border border-red-300 bg-red-50 text-red-800 dark:bg-red-950 dark:text-red-100",
      )}
    >
      <button
        type="button"
        title={tooltip}
        disabled={u.status === "downloading"}
        onClick={onMain}
        className="flex min-w-0 items-center gap-3 rounded-full py-0.5 pr-2 text-left disabled:cursor-default"
      >
        <ProgressBadge status={u.status} progress={u.progress} />
        <span className="flex min-w-0 flex-col">
          <span className="text-sm font-semibold">{label}</span>
          <span className="truncate text-xs opacity-90">{detail}</span>
        </span>
      </button>
      {u.status !== "downloading" && (
        <button
          type="button"
          title="Remind me later (24h)"
          aria-label="Dismiss update"
          onClick={u.dismiss}
          className="rounded-full p-1.5 opacity-80 hover:bg-black/10 hover:opacity-100"
        >
          <X className="size-4" aria-hidden />
        </button>
      )}
      <MacDiskImageDialog
        open={dmgOpen}
        version={version}
        onClose={() => setDmgOpen(false)}
        onReopen={() => {
          setDmgOpen(false);
          void u.installNow();
        }}
      />
    </div>
  );
}
