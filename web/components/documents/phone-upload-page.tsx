"use client";
// The page a phone opens from the QR code: it sends one photo or file to the upload session
// named in its address. No sign-in: the session id is the only key.
import { Camera, CheckCircle2, Loader2, ShieldAlert, XCircle } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { Card, CardContent } from "@/components/ui/card";
import { documentTypeLabel } from "@/lib/records/kinds";

interface PhoneSession {
  subType?: string | null;
  status?: string | null;
  expiresAt?: string | null;
}

// The server is the page's own origin; a development server on port 3000 stands for 2577.
export function phoneServerBase(origin: string): string {
  return origin.replace(/:3000(?=$|\/)/, ":2577");
}

export async function loadPhoneSession(base: string, id: string): Promise<PhoneSession> {
  const res = await fetch(`${base}/api/session/${encodeURIComponent(id)}`);
  if (res.status === 404) throw new Error("Session not found - please request a new QR code from your computer");
  if (res.status === 410) throw new Error("Session expired - please request a new QR code");
  if (res.status >= 500) throw new Error(`The upload server at ${base} is unavailable - it must be started on the computer`);
  if (!res.ok) throw new Error("Failed to load session");
  const session = (await res.json()) as PhoneSession;
  if (session.expiresAt && Date.parse(session.expiresAt) < Date.now()) throw new Error("This upload link has expired");
  return session;
}

// Names one chosen file across sends: the same file chosen again after its answer was lost is
// the page the server already has, not a second one. Taken from the bytes, since the page runs
// without a secure context (no crypto.subtle) and a file chosen again is a new File object.
export function phoneUploadKey(name: string, bytes: Uint8Array): string {
  let a = 0x811c9dc5;
  let b = 0x9e3779b9;
  for (let i = 0; i < bytes.length; i++) {
    a = Math.imul(a ^ bytes[i], 0x01000193);
    b = Math.imul(b ^ bytes[i], 0x5bd1e995);
  }
  for (let i = 0; i < name.length; i++) a = Math.imul(a ^ name.charCodeAt(i), 0x01000193);
  const hex = (n: number) => (n >>> 0).toString(16).padStart(8, "0");
  return `${bytes.length.toString(16)}-${hex(a)}${hex(b)}`;
}

function Shell({ children }: { children: React.ReactNode }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-muted p-4">
      <Card className="w-full max-w-sm">
        <CardContent className="flex flex-col items-center gap-4 p-6 text-center">{children}</CardContent>
      </Card>
    </div>
  );
}

export function PhoneUploadPage({ sessionId }: { sessionId: string | null }) {
  const [session, setSession] = useState<PhoneSession | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [uploading, setUploading] = useState(false);
  const [sent, setSent] = useState(0);
  const base = typeof window === "undefined" ? "" : phoneServerBase(window.location.origin);

  useEffect(() => {
    if (!sessionId) return setError("Invalid session ID");
    let live = true;
    loadPhoneSession(base, sessionId).then(
      (s) => live && setSession(s),
      (err) => live && setError(err instanceof Error ? err.message : String(err)),
    );
    return () => void (live = false);
  }, [base, sessionId]);

  const send = async (e: React.ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (!file || !sessionId) return;
    setUploading(true);
    try {
      const key = phoneUploadKey(file.name, new Uint8Array(await file.arrayBuffer()));
      const form = new FormData();
      form.append("file", file, file.name);
      const res = await fetch(`${base}/api/upload/${encodeURIComponent(sessionId)}?uploadKey=${key}`, { method: "POST", body: form });
      if (res.ok) {
        // The card stays, so that the next page can be sent from the same link.
        setSent((n) => n + 1);
        toast.success("Document added successfully!");
      } else {
        toast.error((await res.text()) || "Upload failed");
      }
    } catch (err) {
      toast.error(err instanceof Error ? err.message : String(err));
    } finally {
      setUploading(false);
    }
  };

  if (error) {
    return (
      <Shell>
        <XCircle className="size-12 text-red-600" />
        <h1 className="text-lg font-semibold">Upload Failed</h1>
        <p className="text-sm">{error}</p>
        <p className="text-xs text-muted-foreground">Please request a new QR code from your computer.</p>
      </Shell>
    );
  }
  if (!session) return null;
  if (session.status === "COMPLETED") {
    return (
      <Shell>
        <CheckCircle2 className="size-12 text-green-600" />
        <h1 className="text-lg font-semibold">Upload Complete!</h1>
        <p className="text-sm">Your photo has been sent to the computer.</p>
        <p className="text-xs text-muted-foreground">You can close this tab now.</p>
      </Shell>
    );
  }
  const button = "flex h-12 w-full cursor-pointer items-center justify-center gap-2 rounded-md text-sm font-semibold";
  return (
    <Shell>
      <h1 className="text-lg font-bold tracking-wide">VELK MOBILE UPLOAD</h1>
      <p className="text-sm text-muted-foreground">Uploading {documentTypeLabel(session.subType ?? "")}</p>
      <Camera className="size-14 text-primary" />
      {sent > 0 && (
        <p className="flex items-center gap-1 text-sm text-green-700" data-testid="sent-count">
          <CheckCircle2 className="size-4" /> {sent} {sent === 1 ? "page" : "pages"} sent to the computer
        </p>
      )}
      <label className={`${button} bg-primary text-primary-foreground ${uploading ? "opacity-60" : ""}`}>
        {uploading ? (
          <>
            <Loader2 className="size-4 animate-spin" /> UPLOADING...
          </>
        ) : (
          "TAKE PHOTO"
        )}
        <input type="file" accept="image/*" capture="environment" className="hidden" disabled={uploading} onChange={(e) => void send(e)} data-testid="take-photo" />
      </label>
      <span className="text-xs text-muted-foreground">OR</span>
      <label className={`${button} border ${uploading ? "opacity-60" : ""}`}>
        CHOOSE FROM FILES
        <input type="file" accept="image/*,application/pdf" className="hidden" disabled={uploading} onChange={(e) => void send(e)} data-testid="choose-file" />
      </label>
      <div className="flex gap-2 rounded-md bg-muted p-3 text-left text-xs">
        <ShieldAlert className="size-4 shrink-0" />
        <div>
          <p className="font-semibold">Security Notice</p>
          <p>This upload link is temporary and will expire soon. Only upload the requested document.</p>
        </div>
      </div>
    </Shell>
  );
}
