"use client";

import { Monitor } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import {
  DEFAULT_VIEW_DENSITY,
  getViewDensity,
  setViewDensity,
  VIEW_DENSITY_OPTIONS,
  type ViewDensity,
} from "@/components/frame/view-density";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Label } from "@/components/ui/label";

export function ViewDensityCard() {
  const [density, setDensity] = useState<ViewDensity>(DEFAULT_VIEW_DENSITY);
  useEffect(() => setDensity(getViewDensity()), []);

  const choose = (value: ViewDensity, label: string) => {
    if (value === density) return;
    setDensity(value);
    setViewDensity(value);
    toast.success(`View set to ${label}`);
  };
  const current = VIEW_DENSITY_OPTIONS.find((o) => o.value === density) ?? VIEW_DENSITY_OPTIONS[1];
  return (
    <Card data-slot="view-density-card">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Monitor className="size-5" />
          View Density
        </CardTitle>
        <CardDescription>
          Adjust how zoomed the interface appears on this device. Compact fits more rows on screen, Comfortable is larger
          and easier to read.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <Label>Density</Label>
        <div className="flex gap-2">
          {VIEW_DENSITY_OPTIONS.map((o) => (
            <Button
              key={o.value}
              variant={o.value === density ? "default" : "outline"}
              title={o.description}
              aria-pressed={o.value === density}
              onClick={() => choose(o.value, o.label)}
            >
              {o.label}
            </Button>
          ))}
        </div>
        <p className="text-muted-foreground text-sm">
          {current.description}. Applies immediately and is remembered on this device only.
        </p>
      </CardContent>
    </Card>
  );
}
