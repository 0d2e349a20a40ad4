"use client";

// "Application Updates" on the settings page: the state of an update, a manual check, and the
// silent-update switch saved in config.json.
import { Download, Loader2, RefreshCw, Rocket } from "lucide-react";
import { useEffect, useId, useState } from "react";
import { toast } from "sonner";

import { APP_VERSION } from "@/components/frame/app-version";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";
import { formatBytes } from "@/lib/format";
import { AppLogger } from "@/lib/logger";
import { formatError, getAppConfig, saveAppConfig } from "@/lib/server-api";

import { useAppUpdate } from "./update-provider";

function StatusLine() {
  const u = useAppUpdate();
  if (u.status === "idle" || !u.update) return null;
  const v = u.update.version;
  const size = formatBytes(u.update.file.size);
  if (u.status === "available")
    return (
      <div className="flex flex-wrap items-center gap-2">
        <p className="text-sm">
          VELK v{v} is available ({size}).
        </p>
        <Button size="sm" onClick={u.download}>
          <Download /> Update
        </Button>
        <Button size="sm" variant="ghost" onClick={u.dismiss}>
          Later
        </Button>
      </div>
    );
  if (u.status === "downloading")
    return (
      <p className="text-sm">
        Downloading v{v} ({size}) — {Math.round(u.progress * 100)}%. You can keep working.
      </p>
    );
  if (u.status === "ready")
    return (
      <div className="flex flex-wrap items-center gap-2">
        <p className="text-sm">v{v} downloaded and verified.</p>
        <Button size="sm" onClick={() => void u.installNow()}>
          Install now
        </Button>
        <Button size="sm" variant="ghost" onClick={u.dismiss}>
          Later
        </Button>
      </div>
    );
  return (
    <div className="flex flex-wrap items-center gap-2">
      <p className="text-sm text-red-600">{u.error ?? "Update download failed."}</p>
      <Button size="sm" variant="outline" onClick={u.retry}>
        Retry
      </Button>
    </div>
  );
}

export function ApplicationUpdatesCard() {
  const u = useAppUpdate();
  const boxId = useId();
  const [silent, setSilent] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    getAppConfig().then(
      (c) => setSilent(c.silent_update === true),
      (err) => AppLogger.error("[Updater] Failed to load silent-update config:", err),
    );
  }, []);

  const change = async (next: boolean) => {
    setSaving(true);
    try {
      // The other values go back as they are stored.
      const c = await getAppConfig();
      await saveAppConfig(c.server_url, c.db_path, c.attachments_path, c.logs_dir, next);
      setSilent(next);
      if (next)
        toast.success("Silent auto-updates enabled", {
          description: "Announced updates now install with no clicks and restart the app. Applies fully after the next start.",
        });
      else toast.success("Silent auto-updates disabled", { description: "Updates will again require a manual Update → Install click." });
    } catch (err) {
      AppLogger.error("[Updater] Failed to save silent-update config:", err);
      toast.error(formatError(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Card data-slot="application-updates">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Rocket className="size-5" aria-hidden /> Application Updates
        </CardTitle>
        <CardDescription>
          This app learns about new releases automatically — nothing is downloaded until you click Update. Currently on{" "}
          v{u.currentVersion ?? APP_VERSION}.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <StatusLine />
        <div>
          <Button variant="outline" size="sm" disabled={u.checking} onClick={() => void u.checkNow()}>
            {u.checking ? <Loader2 className="animate-spin" /> : <RefreshCw />}
            {u.checking ? "Checking..." : "Check for updates"}
          </Button>
        </div>
        <div className="flex items-start gap-3">
          <Checkbox
            id={boxId}
            checked={silent}
            disabled={saving}
            onCheckedChange={(v) => void change(v === true)}
            className="mt-0.5"
          />
          <div className="flex flex-col gap-1">
            <Label htmlFor={boxId} className="flex items-center gap-2">
              Silent auto-updates {saving && <Loader2 className="size-3 animate-spin" aria-hidden />}
            </Label>
            <p className="text-muted-foreground text-xs">
              Announced updates download and install with no clicks, then the app restarts itself (the installer runs
              with /S /UPDATE /R once VELK has closed). Saved as <code>silent_update</code> in config.json. Every update
              stays SHA-256 verified and downgrades are refused. Intended for internal/admin machines.
            </p>
          </div>
        </div>
      </CardContent>
    </Card>
  );
}
