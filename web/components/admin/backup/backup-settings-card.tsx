"use client";

import { Download, ShieldAlert } from "lucide-react";
import type { ReactNode } from "react";

import { ChangedByAnother } from "@/components/admin/changed-by-another";
import { AfterRead, LoadError } from "@/components/admin/settings/load-error";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { BACKUP_FIELD_LABELS as LABEL } from "@/lib/admin/backup";

import { BackupLog } from "./backup-log";
import { BackupStatusPanel } from "./backup-status-panel";
import type { BackupCardState } from "./use-backup-card";

const SAVED = "•••••• (saved — enter new to replace)";

function Field({ label, htmlFor, help, children }: { label: string; htmlFor: string; help?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
      {help && <p className="text-muted-foreground text-xs">{help}</p>}
    </div>
  );
}

export function BackupSettingsCard({ backup }: { backup: BackupCardState }) {
  const { status, log, clear, statusError, retryStatus, settings: b } = backup;
  const f = b.form;
  const set = b.edit;
  const field = b.field;
  const secret = (patch: Partial<typeof b.secrets>) => b.setSecrets((old) => ({ ...old, ...patch }));
  // The buttons write the whole form: off until the stored settings are in it.
  const off = !b.read.ready;

  return (
    <Card data-slot="backup-settings-card" data-writing-form="backupSettings">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Download className="size-5" /> Scheduled Backup
        </CardTitle>
        <CardDescription>
          Bundles the database and attachments, copies the archive to the host share, then uploads it to the SFTP server over SSH. The password or private key is stored encrypted (AES-256-GCM) and never shown again.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <AfterRead read={b.read} what="the backup settings">
          <Field label={LABEL.enabled} htmlFor="backup-enabled" help="The scheduled local copy to the host share runs either way — this switch only controls the off-site SFTP upload.">
            <Select value={f.enabled ? "on" : "off"} onValueChange={(v) => set({ enabled: v === "on" })}>
              <SelectTrigger id="backup-enabled" {...field("enabled")} className="w-72">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="on">Enabled</SelectItem>
                <SelectItem value="off">Disabled (local copy only)</SelectItem>
              </SelectContent>
            </Select>
          </Field>
          {f.enabled && b.stored.hostKeySha256 === "" && (
            <p data-slot="host-key-unverified" className="text-destructive text-sm">
              The host key is not verified yet. Run Test SFTP to verify it — the test saves the connection details first, so no separate Save is needed.
            </p>
          )}
          <Field label={LABEL.schedule} htmlFor="backup-schedule" help="Server timezone. Default: daily at 03:00.">
            <Input id="backup-schedule" {...field("schedule")} placeholder="0 3 * * *" value={f.schedule} onChange={(e) => set({ schedule: e.target.value })} />
          </Field>
          <div className="grid grid-cols-2 gap-3">
            <Field label={LABEL.retentionLocalDays} htmlFor="backup-retention-local">
              <Input id="backup-retention-local" {...field("retentionLocalDays")} type="number" min={1} value={f.retentionLocalDays} onChange={(e) => set({ retentionLocalDays: e.target.value })} />
            </Field>
            <Field label={LABEL.retentionSftpDays} htmlFor="backup-retention-sftp">
              <Input id="backup-retention-sftp" {...field("retentionSftpDays")} type="number" min={1} value={f.retentionSftpDays} onChange={(e) => set({ retentionSftpDays: e.target.value })} />
            </Field>
          </div>
          <div className="grid grid-cols-[1fr_8rem] gap-3">
            <Field label={LABEL.sftpHost} htmlFor="backup-host">
              <Input id="backup-host" {...field("sftpHost")} placeholder="backup.example.com" autoCapitalize="off" autoComplete="off" value={f.sftpHost} onChange={(e) => set({ sftpHost: e.target.value })} />
            </Field>
            <Field label={LABEL.sftpPort} htmlFor="backup-port">
              <Input id="backup-port" {...field("sftpPort")} type="number" max={65535} value={f.sftpPort} onChange={(e) => set({ sftpPort: e.target.value })} />
            </Field>
          </div>
          <div className="grid grid-cols-2 gap-3">
            <Field label={LABEL.sftpUser} htmlFor="backup-user">
              <Input id="backup-user" {...field("sftpUser")} autoCapitalize="off" autoComplete="off" value={f.sftpUser} onChange={(e) => set({ sftpUser: e.target.value })} />
            </Field>
            <Field label={LABEL.authKind} htmlFor="backup-auth" help="Key auth is stronger: the server never sees a reusable secret.">
              <Select value={f.authKind} onValueChange={(v) => set({ authKind: v })}>
                <SelectTrigger id="backup-auth" {...field("authKind")} className="w-full">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  <SelectItem value="password">Password</SelectItem>
                  <SelectItem value="key">Private key</SelectItem>
                </SelectContent>
              </Select>
            </Field>
          </div>
          <Field
            label={LABEL.sftpDir}
            htmlFor="backup-dir"
            help={
              <>
                Absolute (<code className="font-mono">/velk/backups</code>) or relative to the login home (<code className="font-mono">~/backups</code>). Created if it does not exist.
              </>
            }
          >
            <Input id="backup-dir" {...field("sftpDir")} placeholder="~/backups" value={f.sftpDir} onChange={(e) => set({ sftpDir: e.target.value })} />
          </Field>
          {b.warnInClear && (
            <p data-slot="secrets-in-clear" role="alert" className="flex items-start gap-2 rounded-md border border-amber-500/50 bg-amber-500/10 p-2 text-sm text-amber-700 dark:text-amber-400">
              <ShieldAlert className="mt-0.5 size-4 shrink-0" />
              This window is connected without wss://, so a password, key or passphrase typed here would travel to the server unencrypted. Connect through a wss:// address before entering secrets.
            </p>
          )}
          {f.authKind === "password" ? (
            <Field label="SFTP Password" htmlFor="backup-password">
              <Input
                id="backup-password"
                type="password"
                autoComplete="new-password"
                placeholder={b.stored.hasPassword ? SAVED : "Enter SFTP password"}
                value={b.secrets.password}
                onChange={(e) => secret({ password: e.target.value })}
              />
            </Field>
          ) : (
            <>
              <Field
                label="Private Key (OpenSSH format)"
                htmlFor="backup-key"
                help={
                  <>
                    Paste the unencrypted or passphrase-protected private key. A legacy PEM key can be converted in place with{" "}
                    <code className="font-mono">ssh-keygen -p -N &quot;&quot; -f ~/.ssh/id_rsa</code>.
                  </>
                }
              >
                <Textarea
                  id="backup-key"
                  rows={4}
                  spellCheck={false}
                  className="font-mono text-xs"
                  placeholder={b.stored.hasPrivateKey ? "•••••• (saved — paste a new key to replace)" : "-----BEGIN OPENSSH PRIVATE KEY-----"}
                  value={b.secrets.privateKey}
                  onChange={(e) => secret({ privateKey: e.target.value })}
                />
              </Field>
              <Field label="Key Passphrase" htmlFor="backup-passphrase">
                <Input
                  id="backup-passphrase"
                  type="password"
                  autoComplete="new-password"
                  placeholder={b.stored.hasKeyPassphrase ? SAVED : "Leave empty for an unencrypted key"}
                  value={b.secrets.keyPassphrase}
                  onChange={(e) => secret({ keyPassphrase: e.target.value })}
                />
              </Field>
            </>
          )}
          <Field
            label="Host Key Fingerprint"
            htmlFor="backup-host-key"
            help="Pinned on the first successful test. Later uploads refuse a server that presents a different key, which is what makes SFTP safe against a spoofed host."
          >
            <Input id="backup-host-key" readOnly className="font-mono text-xs" placeholder="Not verified — Test SFTP to pin it" value={b.stored.hostKeySha256} />
          </Field>
          <div className="flex flex-col gap-1">
            <label className="flex items-center gap-2 text-sm">
              <Checkbox {...field("allowLegacySshRsa")} checked={f.allowLegacySshRsa} onCheckedChange={(v) => set({ allowLegacySshRsa: v === true })} />
              {LABEL.allowLegacySshRsa}
            </label>
            <p className="text-muted-foreground text-xs">
              Needed only by old servers that reject modern <code className="font-mono">rsa-sha2</code> signatures. Modern servers are tried first and ignore this.
            </p>
          </div>
          <ChangedByAnother clashes={b.clashes} />
        </AfterRead>
        <div className="flex flex-wrap gap-2">
          <Button disabled={off || b.saving} onClick={() => void b.save()}>
            {b.saving ? "Saving..." : "Save Backup Settings"}
          </Button>
          <Button variant="outline" disabled={off || b.starting || status.running === true} onClick={() => void b.runNow()}>
            Back Up Now
          </Button>
          <Button variant="outline" disabled={off || b.testing || status.running === true} onClick={() => void b.test()}>
            Test SFTP
          </Button>
        </div>
        {statusError !== null && <LoadError what="the backup status" message={statusError} onRetry={() => void retryStatus()} />}
        <BackupStatusPanel status={status} />
        <BackupLog entries={log} unknown={statusError !== null} onClear={() => void clear()} />
      </CardContent>
    </Card>
  );
}
