"use client";

import { useRouter } from "next/navigation";
import { useEffect } from "react";

export default function TransactionsPage() {
  const router = useRouter();
  useEffect(() => {
    router.replace("/");
  }, [router]);
  return null;
}
