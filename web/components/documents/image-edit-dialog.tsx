"use client";
// Turning, cropping and renaming a picture before it replaces a page or a stored document.
import { Crop, RotateCcw, RotateCw } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { clampCropRect, mimeTypeForName, turn, turnedSize, type Rect } from "@/lib/documents/image-edit";

export const IMAGE_QUALITY = 0.92;
const PREVIEW_MAX_WIDTH = 560;
const PREVIEW_MAX_HEIGHT = 380;
const HANDLE = 14;

const EXTENSIONS: Record<string, string> = { "image/jpeg": "jpg", "image/png": "png", "image/webp": "webp", "image/gif": "gif" };

export interface ImageEditDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  file: File | null;
  onSave: (file: File, name: string) => void;
}

function loadPicture(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("The picture cannot be read"));
    img.src = url;
  });
}

// The picture turned by `angle`, optionally cut to `crop` (in turned pixels).
function drawTurned(img: HTMLImageElement, angle: number, crop?: Rect): HTMLCanvasElement {
  const size = turnedSize(img.naturalWidth, img.naturalHeight, angle);
  const whole = document.createElement("canvas");
  whole.width = size.width;
  whole.height = size.height;
  const ctx = whole.getContext("2d")!;
  ctx.translate(size.width / 2, size.height / 2);
  ctx.rotate((angle * Math.PI) / 180);
  ctx.drawImage(img, -img.naturalWidth / 2, -img.naturalHeight / 2);
  if (!crop) return whole;
  const cut = document.createElement("canvas");
  cut.width = crop.width;
  cut.height = crop.height;
  cut.getContext("2d")!.drawImage(whole, crop.x, crop.y, crop.width, crop.height, 0, 0, crop.width, crop.height);
  return cut;
}

function encode(canvas: HTMLCanvasElement, type: string): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error("The picture cannot be encoded"))), type, IMAGE_QUALITY),
  );
}

// The name's extension follows the type the bytes really have.
function nameForType(name: string, type: string): string {
  if (mimeTypeForName(name, null) === type) return name;
  const ext = EXTENSIONS[type] ?? "jpg";
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.${ext}`;
}

export function ImageEditDialog({ open, onOpenChange, file, onSave }: ImageEditDialogProps) {
  const [url, setUrl] = useState<string | null>(null);
  const [picture, setPicture] = useState<HTMLImageElement | null>(null);
  const [angle, setAngle] = useState(0);
  const [crop, setCrop] = useState<Rect | null>(null);
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [type, setType] = useState("image/jpeg");
  const area = useRef<HTMLDivElement>(null);
  const drag = useRef<{ mode: string; x: number; y: number; start: Rect } | null>(null);

  useEffect(() => {
    if (!open || !file) return;
    const objectUrl = URL.createObjectURL(file);
    setUrl(objectUrl);
    setAngle(0);
    setCrop(null);
    setName(file.name);
    setType(file.type || "image/jpeg");
    setPicture(null);
    let live = true;
    loadPicture(objectUrl).then(
      (img) => live && setPicture(img),
      () => undefined,
    );
    return () => {
      live = false;
      URL.revokeObjectURL(objectUrl);
    };
  }, [open, file]);

  const size = picture ? turnedSize(picture.naturalWidth, picture.naturalHeight, angle) : null;
  const scale = size ? Math.min(PREVIEW_MAX_WIDTH / size.width, PREVIEW_MAX_HEIGHT / size.height, 1) : 1;
  const shown = size ? { width: Math.round(size.width * scale), height: Math.round(size.height * scale) } : null;

  const rotate = (by: 90 | -90) => {
    setAngle((a) => turn(a, by));
    setCrop(null);
  };

  const toPixels = (r: Rect): Rect => ({
    x: Math.max(0, Math.round(r.x / scale)),
    y: Math.max(0, Math.round(r.y / scale)),
    width: Math.round(r.width / scale),
    height: Math.round(r.height / scale),
  });

  const applyCrop = async () => {
    if (!picture || !crop || !size) return;
    const px = toPixels(crop);
    px.width = Math.min(px.width, size.width - px.x);
    px.height = Math.min(px.height, size.height - px.y);
    setCrop(null);
    if (px.width < 2 || px.height < 2) return;
    const blob = await encode(drawTurned(picture, angle, px), type);
    const next = URL.createObjectURL(blob);
    setUrl(next);
    setPicture(await loadPicture(next));
    setAngle(0);
  };

  const save = async () => {
    if (!picture) return;
    setSaving(true);
    try {
      let px: Rect | undefined;
      if (crop && size) {
        px = toPixels(crop);
        px.width = Math.min(px.width, size.width - px.x);
        px.height = Math.min(px.height, size.height - px.y);
        if (px.width <= 2 || px.height <= 2) px = undefined;
      }
      const wanted = mimeTypeForName(name, type);
      const blob = await encode(drawTurned(picture, angle, px), wanted);
      const finalName = nameForType(name, blob.type || wanted);
      const edited = new File([blob], finalName, { type: blob.type || wanted });
      onSave(edited, finalName);
      onOpenChange(false);
    } finally {
      setSaving(false);
    }
  };

  // Pointer moves in the picture's own display units, whatever zoom the page is at.
  const displayScale = () => {
    const el = area.current;
    if (!el || el.offsetWidth === 0) return 1;
    return el.getBoundingClientRect().width / el.offsetWidth;
  };
  const startDrag = (mode: string) => (e: React.PointerEvent) => {
    if (!crop) return;
    e.stopPropagation();
    e.preventDefault();
    (e.target as Element).setPointerCapture?.(e.pointerId);
    drag.current = { mode, x: e.clientX, y: e.clientY, start: crop };
  };
  const onMove = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d || !shown) return;
    const k = displayScale();
    const dx = (e.clientX - d.x) / k;
    const dy = (e.clientY - d.y) / k;
    const r = { ...d.start };
    if (d.mode === "move") {
      r.x += dx;
      r.y += dy;
    } else {
      if (d.mode.includes("w")) {
        r.x += dx;
        r.width -= dx;
      }
      if (d.mode.includes("e")) r.width += dx;
      if (d.mode.includes("n")) {
        r.y += dy;
        r.height -= dy;
      }
      if (d.mode.includes("s")) r.height += dy;
    }
    setCrop(clampCropRect(r, shown.width, shown.height));
  };

  const handles: Array<[string, React.CSSProperties]> = [
    ["n", { left: HANDLE / 2, right: HANDLE / 2, top: -4, height: 8, cursor: "ns-resize" }],
    ["s", { left: HANDLE / 2, right: HANDLE / 2, bottom: -4, height: 8, cursor: "ns-resize" }],
    ["w", { top: HANDLE / 2, bottom: HANDLE / 2, left: -4, width: 8, cursor: "ew-resize" }],
    ["e", { top: HANDLE / 2, bottom: HANDLE / 2, right: -4, width: 8, cursor: "ew-resize" }],
    ["nw", { left: -HANDLE / 2, top: -HANDLE / 2, width: HANDLE, height: HANDLE, cursor: "nwse-resize" }],
    ["ne", { right: -HANDLE / 2, top: -HANDLE / 2, width: HANDLE, height: HANDLE, cursor: "nesw-resize" }],
    ["sw", { left: -HANDLE / 2, bottom: -HANDLE / 2, width: HANDLE, height: HANDLE, cursor: "nesw-resize" }],
    ["se", { right: -HANDLE / 2, bottom: -HANDLE / 2, width: HANDLE, height: HANDLE, cursor: "nwse-resize" }],
  ];

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="sm:max-w-2xl"
        onEscapeKeyDown={(e) => e.stopPropagation()}
      >
        <DialogHeader>
          <DialogTitle>Edit Image</DialogTitle>
          <DialogDescription className="sr-only">Turn, crop or rename the picture.</DialogDescription>
        </DialogHeader>
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="outline" size="sm" onClick={() => rotate(-90)}>
            <RotateCcw /> Rotate Left
          </Button>
          <Button variant="outline" size="sm" onClick={() => rotate(90)}>
            <RotateCw /> Rotate Right
          </Button>
          {crop ? (
            <>
              <Button size="sm" onClick={() => void applyCrop()}>
                Apply Crop
              </Button>
              <Button variant="ghost" size="sm" onClick={() => setCrop(null)}>
                Cancel
              </Button>
            </>
          ) : (
            <Button
              variant="outline"
              size="sm"
              disabled={!picture}
              onClick={() => shown && setCrop({ x: 0, y: 0, width: shown.width, height: shown.height })}
            >
              <Crop /> {picture ? "Crop" : "Loading image..."}
            </Button>
          )}
          {size && (
            <span className="ml-auto text-xs text-muted-foreground" data-testid="image-size">
              {size.width} × {size.height}
              {angle !== 0 ? ` · ${angle}°` : ""}
            </span>
          )}
        </div>
        <div className="flex min-h-48 items-center justify-center rounded-md bg-muted/50 p-2">
          {url && shown && (
            <div
              ref={area}
              className="relative select-none"
              style={{ width: shown.width, height: shown.height }}
              onPointerMove={onMove}
              onPointerUp={() => (drag.current = null)}
            >
              {/* eslint-disable-next-line @next/next/no-img-element */}
              <img
                src={url}
                alt="Picture being edited"
                draggable={false}
                className="absolute top-1/2 left-1/2 max-w-none"
                style={{
                  width: (picture?.naturalWidth ?? 0) * scale,
                  height: (picture?.naturalHeight ?? 0) * scale,
                  transform: `translate(-50%, -50%) rotate(${angle}deg)`,
                }}
              />
              {crop && (
                <div
                  data-testid="crop-rect"
                  className="absolute cursor-move border-2 border-white"
                  style={{ left: crop.x, top: crop.y, width: crop.width, height: crop.height, boxShadow: "0 0 0 9999px rgba(0,0,0,0.5)" }}
                  onPointerDown={startDrag("move")}
                >
                  {handles.map(([mode, style]) => (
                    <div
                      key={mode}
                      data-handle={mode}
                      className={mode.length === 2 ? "absolute rounded-sm border border-black/40 bg-white" : "absolute"}
                      style={style}
                      onPointerDown={startDrag(mode)}
                    />
                  ))}
                </div>
              )}
            </div>
          )}
        </div>
        {crop && <p className="text-xs text-muted-foreground">Drag edges or corners to adjust crop</p>}
        <div className="grid gap-1.5">
          <Label htmlFor="image-edit-name">Filename</Label>
          <Input id="image-edit-name" value={name} onChange={(e) => setName(e.target.value)} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={!picture || saving} onClick={() => void save()}>
            Save Edits
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
