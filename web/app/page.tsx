"use client";

import { useRouter } from "next/navigation";
import { useEffect } from "react";

// A static export ignores configured redirects, so the page does it on load.
export default function RootPage() {
  const router = useRouter();
  useEffect(() => {
    router.replace("/dashboard");
  }, [router]);
  return null;
}
