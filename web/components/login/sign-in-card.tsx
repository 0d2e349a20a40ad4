import { Lock } from "lucide-react";
import { useState, type FormEvent } from "react";
import { toast } from "sonner";

import { LoginCard, PinInput } from "@/components/login/login-card";
import { Button } from "@/components/ui/button";
import { Label } from "@/components/ui/label";
import * as ServerApi from "@/lib/server-api";
import { formatError } from "@/lib/server-api";

// Signs a user in with the PIN.
export function SignInCard({
  busy,
  setBusy,
  onSignedIn,
}: {
  busy: boolean;
  setBusy: (busy: boolean) => void;
  onSignedIn: () => void;
}) {
  const [pin, setPin] = useState("");

  const signIn = async (e: FormEvent) => {
    e.preventDefault();
    if (pin.length !== 4) {
      toast.error("Please enter a 4-digit PIN");
      return;
    }
    setBusy(true);
    try {
      const user = await ServerApi.login(pin);
      toast.success(`Welcome back, ${user?.name}!`);
      onSignedIn();
    } catch (err) {
      toast.error(formatError(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <LoginCard icon={<Lock />} title="Sign In" description="Enter your 4-digit PIN to continue">
      <form onSubmit={signIn} className="flex flex-col gap-4">
        <div className="flex flex-col gap-2">
          <Label htmlFor="pin">4-Digit PIN</Label>
          <PinInput
            id="pin"
            autoFocus
            placeholder="Enter 4-digit PIN"
            value={pin}
            onChange={setPin}
            className="h-12 text-center text-2xl tracking-[0.5em] placeholder:text-sm placeholder:tracking-normal md:text-2xl"
          />
        </div>
        <Button type="submit" className="w-full" disabled={busy}>
          {busy ? "Signing in..." : "Sign In"}
        </Button>
      </form>
    </LoginCard>
  );
}
