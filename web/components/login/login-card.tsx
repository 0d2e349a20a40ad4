import type { ReactNode } from "react";

import { pinInput } from "@/components/login/pin";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";

// The frame every card of the login page shares: icon disc, title, text, content.
export function LoginCard({
  icon,
  title,
  description,
  children,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <Card className="w-full max-w-md">
      <CardHeader className="justify-items-center text-center">
        <div className="bg-primary/10 text-primary mb-2 flex size-12 items-center justify-center rounded-full [&>svg]:size-6">
          {icon}
        </div>
        <CardTitle className="text-2xl">{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

// A labelled field with an icon inside its left edge.
export function Field({ id, label, icon, children }: { id: string; label: string; icon: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      <div className="relative">
        <span className="text-muted-foreground pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 [&>svg]:size-4">
          {icon}
        </span>
        {children}
      </div>
    </div>
  );
}

/** A PIN field: masked, numeric keyboard, digits only. */
export function PinInput({
  onChange,
  ...props
}: { id: string; placeholder: string; value: string; onChange: (pin: string) => void; className?: string; autoFocus?: boolean }) {
  return (
    <Input
      {...props}
      type="password"
      inputMode="numeric"
      autoComplete="off"
      required
      onChange={(e) => onChange(pinInput(e.target.value))}
    />
  );
}
