import { ShieldCheck } from "lucide-react";

// Full-screen "connecting" view shared by the connection gate and the login page.
export function ConnectingSplash({ text, serverUrl }: { text: string; serverUrl?: string | null }) {
  return (
    <div
      data-slot="connecting-splash"
      className="flex w-full flex-col items-center justify-center gap-4 p-6"
      style={{ minHeight: "calc(100vh / var(--app-zoom, 1))" }}
    >
      <div className="bg-primary/10 text-primary flex size-16 items-center justify-center rounded-full">
        <ShieldCheck className="size-8" />
      </div>
      <p className="text-muted-foreground text-sm">{text}</p>
      {serverUrl && (
        <code className="bg-muted max-w-sm rounded px-2 py-1 font-mono text-xs break-all">{serverUrl}</code>
      )}
    </div>
  );
}
