// The document screens mounted alone in a bare page, with the real client and API layer.
import { createRoot, type Root } from "react-dom/client";

import { AttachDocumentsDialog } from "@/components/documents/attach-documents-dialog";
import { AttachmentChip } from "@/components/documents/attachment-chip";
import { DocumentPreviewTile } from "@/components/documents/document-preview-tile";
import { DocumentViewer } from "@/components/documents/document-viewer";
import { ImageEditDialog } from "@/components/documents/image-edit-dialog";
import { loadPdfLibrary } from "@/components/documents/pdf-library";
import { PhoneUploadPage } from "@/components/documents/phone-upload-page";
import { setViewDensity } from "@/components/frame/view-density";
import { Toaster } from "@/components/ui/sonner";
import * as api from "@/lib/server-api";
import { wsClient } from "@/lib/ws-client";

const COMPONENTS = { AttachDocumentsDialog, AttachmentChip, DocumentPreviewTile, DocumentViewer, ImageEditDialog, PhoneUploadPage } as const;

let root: Root | null = null;
const calls: Array<[string, unknown]> = [];
let shown: { name: keyof typeof COMPONENTS; props: Record<string, unknown>; callbacks: string[] } | null = null;

// Renders one screen; callbacks named in `callbacks` are recorded in velk.calls, and
// onOpenChange closes or opens the screen for real.
function mount(name: keyof typeof COMPONENTS, props: Record<string, unknown>, callbacks: string[] = []) {
  shown = { name, props, callbacks };
  const Component = COMPONENTS[name] as unknown as React.ComponentType<Record<string, unknown>>;
  const wired: Record<string, unknown> = { ...props };
  for (const cb of callbacks) wired[cb] = (...args: unknown[]) => calls.push([cb, args.length === 1 ? args[0] : args]);
  wired.onOpenChange = (open: boolean) => {
    calls.push(["onOpenChange", open]);
    mount(name, { ...props, open }, callbacks);
  };
  root ??= createRoot(document.getElementById("root")!);
  root.render(
    <>
      <Component {...wired} />
      <Toaster position="top-right" />
    </>,
  );
}

// The shown screen again with some props changed.
function update(props: Record<string, unknown>) {
  if (shown) mount(shown.name, { ...shown.props, ...props }, shown.callbacks);
}

Object.assign(window, { velk: { api, wsClient, mount, update, calls, loadPdfLibrary, setViewDensity } });
