"use client";
// The first page after sign-in: the year's totals and the documents compliance of every record.
import { Clock, TrendingDown, TrendingUp } from "lucide-react";
import { useMemo } from "react";

import { ErrorDisplay } from "@/components/frame/error-display";
import { allowedColumnsOf } from "@/components/record-row/record-page-view";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { dashboardFigures } from "@/lib/dashboard/figures";
import { formatCurrency } from "@/lib/format";
import { DOCUMENT_TYPES_BY_KIND, KIND_TABLE_IDS } from "@/lib/records/kinds";
import { useYear } from "@/lib/year";

import { ComplianceTable } from "./compliance-table";
import { useDashboardData } from "./use-dashboard-data";

function Figure({ title, value, icon: Icon, slot }: { title: string; value: string; icon: typeof Clock; slot: string }) {
  return (
    <Card data-slot={slot} className="gap-2">
      <CardHeader className="flex-row items-center justify-between">
        <CardTitle className="text-muted-foreground text-sm font-medium">{title}</CardTitle>
        <Icon className="text-muted-foreground size-4" />
      </CardHeader>
      <CardContent>
        <div data-slot="figure-value" className="text-2xl font-bold tabular-nums">
          {value}
        </div>
      </CardContent>
    </Card>
  );
}

export function DashboardView() {
  const { year } = useYear();
  const { lists, user, loadError, retry } = useDashboardData(year);
  const allowed = useMemo(
    () => ({
      payments: allowedColumnsOf(user, KIND_TABLE_IDS.BANK_PAYMENT),
      receipts: allowedColumnsOf(user, KIND_TABLE_IDS.BANK_RECEIPT),
      deposits: allowedColumnsOf(user, KIND_TABLE_IDS.BANK_DEPOSIT),
    }),
    [user],
  );
  const figures = useMemo(() => (lists ? dashboardFigures(lists) : null), [lists]);

  return (
    <div className="space-y-4 p-6">
      <h1 className="text-2xl font-semibold">Dashboard</h1>
      {loadError !== null && (
        <div className="flex justify-center pt-6">
          <ErrorDisplay title="Failed to load dashboard data" message={loadError} onRetry={retry} />
        </div>
      )}
      {lists && figures && (
        <Tabs defaultValue="overview">
          <TabsList>
            <TabsTrigger value="overview">Overview</TabsTrigger>
            <TabsTrigger value="compliance">Documents Compliance</TabsTrigger>
          </TabsList>
          <TabsContent value="overview">
            <div className="grid gap-4 md:grid-cols-3">
              <Figure slot="total-payments" title={`Total Payments (${year})`} value={formatCurrency(figures.totalPayments)} icon={TrendingDown} />
              <Figure slot="total-receipts" title={`Total Receipts (${year})`} value={formatCurrency(figures.totalReceipts)} icon={TrendingUp} />
              <Figure slot="pending-count" title="Pending Transactions" value={String(figures.pending)} icon={Clock} />
            </div>
          </TabsContent>
          <TabsContent value="compliance">
            <Tabs defaultValue="payments">
              <TabsList>
                <TabsTrigger value="payments">Bank Payments ({lists.payments.length})</TabsTrigger>
                <TabsTrigger value="receipts">Bank Receipts ({lists.receipts.length})</TabsTrigger>
                <TabsTrigger value="deposits">Bank Deposits ({lists.deposits.length})</TabsTrigger>
              </TabsList>
              <TabsContent value="payments">
                <ComplianceTable records={lists.payments} kind="BANK_PAYMENT" columns="payments" documentTypes={DOCUMENT_TYPES_BY_KIND.BANK_PAYMENT} allowedColumns={allowed.payments} />
              </TabsContent>
              <TabsContent value="receipts">
                <ComplianceTable records={lists.receipts} kind="BANK_RECEIPT" columns="receipts" documentTypes={DOCUMENT_TYPES_BY_KIND.BANK_RECEIPT} allowedColumns={allowed.receipts} />
              </TabsContent>
              <TabsContent value="deposits">
                <ComplianceTable records={lists.deposits} kind="BANK_DEPOSIT" columns="deposits" documentTypes={DOCUMENT_TYPES_BY_KIND.BANK_DEPOSIT} allowedColumns={allowed.deposits} />
              </TabsContent>
            </Tabs>
          </TabsContent>
        </Tabs>
      )}
    </div>
  );
}
