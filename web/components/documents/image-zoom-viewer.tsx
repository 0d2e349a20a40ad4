"use client";
// A picture that fills its area, with zoom from 1 to 10 and panning.
import { Minus, Plus, RotateCcw } from "lucide-react";
import { TransformComponent, TransformWrapper } from "react-zoom-pan-pinch";

import { Button } from "@/components/ui/button";

export interface ImageZoomViewerProps {
  src: string;
  alt: string;
  onError?: () => void;
}

export function ImageZoomViewer({ src, alt, onError }: ImageZoomViewerProps) {
  return (
    <TransformWrapper
      initialScale={1}
      minScale={1}
      maxScale={10}
      wheel={{ step: 0.02 }}
      doubleClick={{ mode: "toggle" }}
      panning={{ velocityDisabled: true }}
    >
      {({ zoomIn, zoomOut, resetTransform }) => (
        <div className="relative h-full w-full">
          <TransformComponent wrapperClass="!h-full !w-full" contentClass="!h-full !w-full">
            {/* eslint-disable-next-line @next/next/no-img-element */}
            <img
              src={src}
              alt={alt}
              draggable={false}
              onError={onError}
              className="h-full w-full object-contain select-none"
            />
          </TransformComponent>
          <div className="absolute right-3 bottom-3 flex gap-1">
            <Button size="icon" variant="secondary" title="Zoom in" onClick={() => zoomIn()}>
              <Plus />
            </Button>
            <Button size="icon" variant="secondary" title="Zoom out" onClick={() => zoomOut()}>
              <Minus />
            </Button>
            <Button size="icon" variant="secondary" title="Reset zoom" onClick={() => resetTransform()}>
              <RotateCcw />
            </Button>
          </div>
        </div>
      )}
    </TransformWrapper>
  );
}
