"use client";

// The three steps of installing from an opened disk image (macOS installers only).
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";

export function MacDiskImageDialog(props: { open: boolean; version: string; onClose: () => void; onReopen: () => void }) {
  return (
    <Dialog open={props.open} onOpenChange={(open) => !open && props.onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Install VELK v{props.version} on macOS</DialogTitle>
          <DialogDescription>The disk image is already open in Finder — three quick steps:</DialogDescription>
        </DialogHeader>
        <ol className="list-decimal space-y-2 pl-5 text-sm">
          <li>
            Drag the <b>VELK</b> icon into <b>Applications</b> (replace the old copy).
          </li>
          <li>
            If macOS warns the app is unsigned: right-click VELK in Applications → <b>Open</b> → <b>Open</b> once. It
            won&apos;t ask again.
          </li>
          <li>Reopen VELK from Applications or Spotlight — you&apos;re on v{props.version}.</li>
        </ol>
        <DialogFooter>
          <Button variant="outline" onClick={props.onClose}>
            Close
          </Button>
          <Button onClick={props.onReopen}>Reopen disk image</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
